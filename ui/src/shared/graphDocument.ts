export interface GraphNode {
  id: string;
  kind: string;
  x: number;
  y: number;
  params: Record<string, unknown>;
}

export interface GraphEdge {
  id: string;
  source: string;
  sourcePort: string;
  target: string;
  targetPort: string;
}

export interface GraphDocument {
  formatVersion: 1;
  nodes: GraphNode[];
  edges: GraphEdge[];
  viewport: { x: number; y: number; zoom: number };
}

export type SaveStatus = { state: "idle" | "saving" | "saved" } | { state: "error"; message: string };

export const idleStatus: SaveStatus = { state: "idle" };

export function sameStatus(a: SaveStatus, b: SaveStatus): boolean {
  return a.state === b.state && (a.state !== "error" || a.message === (b as { message: string }).message);
}

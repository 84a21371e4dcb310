import type { GraphDocument, SaveStatus } from "./graphDocument";
import type { NodePreset } from "./nodePreset";

export interface StrategySnapshot {
  label: string;
  series: unknown;
  presentation: unknown;
  provenance?: unknown;
}

export interface StrategyCanvasProps {
  environmentId: string;
  onStatus: (environmentId: string, status: SaveStatus) => void;
  onMarket?: (snapshot: StrategySnapshot) => void;
  inspectorVisible?: boolean;
  preset?: NodePreset;
}

export type { GraphDocument };

/** Place of the strategy canvas; the node editor comes with its own work. */
export function StrategyCanvas({ environmentId }: StrategyCanvasProps) {
  return <div className="canvas-layout" data-environment-id={environmentId} />;
}

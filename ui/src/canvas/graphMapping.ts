// Between a GraphDocument and the node editor's model: nodes and cables with their styling, the
// page's connection rule, identifiers, copy, paste and removal, and the drawn shape of a cable.
//
//   const model = toCanvas(graph, catalog, selected);
//   canConnect(connection, kindOf(graph), model.edges, catalog)   // false for a second source
//   cablePath({ x: 0, y: 0 }, { x: 100, y: 0 })                   // "M0,0 C50,0 50,0 100,0"
import type { EdgeSelectionChange, NodeSelectionChange } from "@xyflow/react";
import type { CSSProperties } from "react";
import type { CanvasCatalog, KindEntry } from "./catalogView";
import type { GraphDocument, GraphEdge, GraphNode } from "../shared/graphDocument";

export interface StrategyNodeData extends Record<string, unknown> {
  kind: string;
  params: Record<string, unknown>;
}

export interface Point {
  x: number;
  y: number;
}

export interface CanvasNode {
  id: string;
  type: "strategy";
  position: Point;
  data: StrategyNodeData;
  selected?: boolean;
  measured?: { width?: number; height?: number };
  dragging?: boolean;
  hidden?: boolean;
}

export interface CanvasEdge {
  id: string;
  source: string;
  target: string;
  sourceHandle?: string | null;
  targetHandle?: string | null;
  type: "cable";
  style?: CSSProperties;
  className?: string;
  selected?: boolean;
}

export interface CanvasModel {
  nodes: CanvasNode[];
  edges: CanvasEdge[];
  viewport: GraphDocument["viewport"];
}

/** A connection dropped by the user, as the node editor reports it. */
export interface ProposedConnection {
  source: string;
  sourceHandle: string | null;
  target: string;
  targetHandle: string | null;
}

export interface Clipboard {
  nodes: GraphNode[];
  edges: GraphEdge[];
}

export const PASTE_OFFSET = 32;
export const CABLE_WIDTH = 1.6;
/** A selected cable's width (StrategyCanvas.css). */
export const SELECTED_CABLE_WIDTH = 2.6;
/** The colour of an unknown port type and of a cable without one. */
export const MUTED = "var(--text-muted)";

/** The colour of a port type; the muted text colour for an unknown type. */
export function portColor(type: string | undefined): string {
  return type === "candles" || type === "series" || type === "condition" || type === "order" ? `var(--port-${type})` : MUTED;
}

export function outputType(entry: KindEntry | undefined, port: string | null | undefined): string | undefined {
  return entry?.outputs.find((o) => o.id === port)?.type;
}

export function inputType(entry: KindEntry | undefined, port: string | null | undefined): string | undefined {
  return entry?.inputs.find((i) => i.id === port)?.type;
}

/** Looks up a node's kind by its id. */
export type KindOf = (id: string) => string | undefined;

export function kindOf(graph: GraphDocument): KindOf {
  const kinds = new Map(graph.nodes.map((n) => [n.id, n.kind]));
  return (id) => kinds.get(id);
}

function cableLook(sourceType: string | undefined): Pick<CanvasEdge, "style" | "className"> {
  const style = { stroke: portColor(sourceType), strokeWidth: CABLE_WIDTH };
  return sourceType === undefined ? { style } : { style, className: `is-port-${sourceType}` };
}

function canvasEdge(edge: GraphEdge, catalog: CanvasCatalog | null, kinds: KindOf): CanvasEdge {
  const kind = kinds(edge.source);
  const sourceType = outputType(kind === undefined ? undefined : catalog?.byKind.get(kind), edge.sourcePort);
  return {
    id: edge.id,
    source: edge.source,
    target: edge.target,
    sourceHandle: edge.sourcePort,
    targetHandle: edge.targetPort,
    type: "cable",
    ...cableLook(sourceType),
  };
}

function canvasNode(node: GraphNode, selected: boolean): CanvasNode {
  return {
    id: node.id,
    type: "strategy",
    position: { x: node.x, y: node.y },
    data: { kind: node.kind, params: node.params },
    selected,
  };
}

/** The canvas model of a document, in document order, the given ids marked selected. */
export function toCanvas(graph: GraphDocument, catalog: CanvasCatalog | null, selected: readonly string[] = []): CanvasModel {
  const marked = new Set(selected);
  const kinds = kindOf(graph);
  return {
    nodes: graph.nodes.map((n) => canvasNode(n, marked.has(n.id))),
    edges: graph.edges.map((e) => canvasEdge(e, catalog, kinds)),
    viewport: graph.viewport,
  };
}

export function toDocumentEdge(edge: Pick<CanvasEdge, "id" | "source" | "target" | "sourceHandle" | "targetHandle">): GraphEdge {
  return {
    id: edge.id,
    source: edge.source,
    sourcePort: edge.sourceHandle ?? "",
    target: edge.target,
    targetPort: edge.targetHandle ?? "",
  };
}

export function toDocument(nodes: readonly CanvasNode[], edges: readonly CanvasEdge[], viewport: GraphDocument["viewport"]): GraphDocument {
  return {
    formatVersion: 1,
    nodes: nodes.map((n) => ({ id: n.id, kind: n.data.kind, x: n.position.x, y: n.position.y, params: n.data.params })),
    edges: edges.map(toDocumentEdge),
    viewport,
  };
}

/**
 * A rebuilt model that keeps each previous node or edge object that did not change, so that the
 * editor redraws only what did. A node takes over the measured size of its previous object.
 */
export function reuseCanvas(previous: CanvasModel | null, next: CanvasModel): CanvasModel {
  if (!previous) return next;
  const oldNodes = new Map(previous.nodes.map((n) => [n.id, n]));
  const nodes = next.nodes.map((n) => {
    const old = oldNodes.get(n.id);
    if (!old) return n;
    const same =
      old.data.kind === n.data.kind &&
      old.data.params === n.data.params &&
      old.position.x === n.position.x &&
      old.position.y === n.position.y &&
      (old.selected ?? false) === (n.selected ?? false);
    if (same) return old;
    return old.measured ? { ...n, measured: old.measured } : n;
  });
  const oldEdges = new Map(previous.edges.map((e) => [e.id, e]));
  const edges = next.edges.map((e) => {
    const old = oldEdges.get(e.id);
    const same =
      old !== undefined &&
      old.source === e.source &&
      old.target === e.target &&
      old.sourceHandle === e.sourceHandle &&
      old.targetHandle === e.targetHandle &&
      old.className === e.className;
    return same ? old : e;
  });
  return { nodes, edges, viewport: next.viewport };
}

/** The document with the given nodes moved; every other node object stays as it was. */
export function moveNodes(graph: GraphDocument, positions: ReadonlyMap<string, Point>): GraphDocument {
  let changed = false;
  const nodes = graph.nodes.map((n) => {
    const to = positions.get(n.id);
    if (!to || (to.x === n.x && to.y === n.y)) return n;
    changed = true;
    return { ...n, x: to.x, y: to.y };
  });
  return changed ? { ...graph, nodes } : graph;
}

/** A UUID version 4, or a time-and-random text where the browser has no random UUIDs. */
export function newId(): string {
  const uuid = globalThis.crypto?.randomUUID;
  if (typeof uuid === "function") return uuid.call(globalThis.crypto);
  return `${Date.now().toString(36)}-${Math.random().toString(36).slice(2)}`;
}

export function newNode(entry: Pick<KindEntry, "kind">, position: Point, params: Record<string, unknown>): CanvasNode {
  return { id: newId(), type: "strategy", position, data: { kind: entry.kind, params } };
}

/**
 * The page's own rule for a dropped connection: not a node to itself, a known output type, the
 * same type at the input, and an input that has no source yet.
 */
export function canConnect(
  proposed: ProposedConnection,
  kinds: KindOf,
  edges: readonly Pick<CanvasEdge, "target" | "targetHandle">[],
  catalog: CanvasCatalog | null,
): boolean {
  if (proposed.source === proposed.target) return false;
  const entry = (id: string) => {
    const kind = kinds(id);
    return kind === undefined ? undefined : catalog?.byKind.get(kind);
  };
  const from = outputType(entry(proposed.source), proposed.sourceHandle);
  if (from === undefined) return false;
  if (inputType(entry(proposed.target), proposed.targetHandle) !== from) return false;
  return !edges.some((e) => e.target === proposed.target && (e.targetHandle ?? "") === (proposed.targetHandle ?? ""));
}

export function newEdge(proposed: ProposedConnection, catalog: CanvasCatalog | null, kinds: KindOf): CanvasEdge {
  return canvasEdge(
    { id: newId(), source: proposed.source, sourcePort: proposed.sourceHandle ?? "", target: proposed.target, targetPort: proposed.targetHandle ?? "" },
    catalog,
    kinds,
  );
}

/** Deep copies of the selected nodes and of the edges between two of them. */
export function copyNodes(graph: GraphDocument, selected: readonly string[]): Clipboard {
  const ids = new Set(selected);
  return structuredClone({
    nodes: graph.nodes.filter((n) => ids.has(n.id)),
    edges: graph.edges.filter((e) => ids.has(e.source) && ids.has(e.target)),
  });
}

/** The document with fresh copies of the clipboard appended 32 units down and right; they become the selection. */
export function pasteNodes(graph: GraphDocument, clipboard: Clipboard): { graph: GraphDocument; selected: string[] } {
  const ids = new Map(clipboard.nodes.map((n) => [n.id, newId()]));
  const nodes = clipboard.nodes.map((n) => ({
    ...structuredClone(n),
    id: ids.get(n.id)!,
    x: n.x + PASTE_OFFSET,
    y: n.y + PASTE_OFFSET,
  }));
  const edges = clipboard.edges
    .filter((e) => ids.has(e.source) && ids.has(e.target))
    .map((e) => ({ ...e, id: newId(), source: ids.get(e.source)!, target: ids.get(e.target)! }));
  return {
    graph: { ...graph, nodes: [...graph.nodes, ...nodes], edges: [...graph.edges, ...edges] },
    selected: nodes.map((n) => n.id),
  };
}

/** The document without the given nodes and every connection into or out of them. */
export function removeNodes(graph: GraphDocument, ids: readonly string[]): GraphDocument {
  const gone = new Set(ids);
  return {
    ...graph,
    nodes: graph.nodes.filter((n) => !gone.has(n.id)),
    edges: graph.edges.filter((e) => !gone.has(e.source) && !gone.has(e.target)),
  };
}

export function removeEdge(graph: GraphDocument, id: string): GraphDocument {
  return { ...graph, edges: graph.edges.filter((e) => e.id !== id) };
}

/**
 * The selection changes of a click on cable `id`, as the editor makes them: the cable alone selected,
 * or, while the multi-selection key is held (`adding`), the cable's own selection turned over.
 */
export function cableClick(model: CanvasModel, id: string, adding: boolean): { nodes: NodeSelectionChange[]; edges: EdgeSelectionChange[] } {
  if (adding) {
    const edge = model.edges.find((e) => e.id === id);
    return { nodes: [], edges: edge ? [{ type: "select", id, selected: !edge.selected }] : [] };
  }
  return {
    nodes: model.nodes.filter((n) => n.selected).map((n) => ({ type: "select", id: n.id, selected: false })),
    edges: model.edges.filter((e) => (e.selected === true) !== (e.id === id)).map((e) => ({ type: "select", id: e.id, selected: e.id === id })),
  };
}

const plainFormat = new Intl.NumberFormat("en-US", { useGrouping: false, maximumFractionDigits: 20 });

/** A number in plain decimal digits, never in exponent form. */
function plain(v: number): string {
  if (v === 0) return "0";
  const short = String(v);
  return /e/i.test(short) ? plainFormat.format(v) : short;
}

/** A cable's cubic curve: its two ends and the control points between them. */
export interface CableCurve {
  from: Point;
  c1: Point;
  c2: Point;
  to: Point;
}

/** One cubic curve from the source point to the target point that bows out further when the target lies behind. */
export function cableCurve(from: Point, to: Point): CableCurve {
  const dx = to.x - from.x;
  const dy = Math.abs(to.y - from.y);
  const back = Math.min(Math.max(-dx, 0), 200) * 0.5;
  const bend = Math.min(320, Math.max(40, Math.abs(dx) * 0.5, Math.min(dy, 240) * 0.5) + back);
  return { from, c1: { x: from.x + bend, y: from.y }, c2: { x: to.x - bend, y: to.y }, to };
}

/** The SVG path of `cableCurve`. */
export function cablePath(from: Point, to: Point): string {
  const { c1, c2 } = cableCurve(from, to);
  const p = (q: Point) => `${plain(q.x)},${plain(q.y)}`;
  return `M${p(from)} C${p(c1)} ${p(c2)} ${p(to)}`;
}

/** Whether two states of a document hold the very same nodes and connections (a pan changes neither). */
export function sameContent(a: GraphDocument, b: GraphDocument): boolean {
  return a.nodes === b.nodes && a.edges === b.edges;
}

/** The document with one key of a node's params set; every other node object stays as it was. */
export function setNodeParam(graph: GraphDocument, nodeId: string, key: string, value: unknown): GraphDocument {
  return { ...graph, nodes: graph.nodes.map((n) => (n.id === nodeId ? { ...n, params: { ...n.params, [key]: value } } : n)) };
}

export interface CablePorts {
  /** Input ports that a cable ends at. */
  inputs: ReadonlySet<string>;
  /** Output ports that a cable starts from. */
  outputs: ReadonlySet<string>;
}

const NO_PORTS: CablePorts = { inputs: new Set(), outputs: new Set() };

/** For each node, the ports its cables use; a node without cables reads as none. */
export function cablePortsByNode(edges: readonly GraphEdge[]): (id: string) => CablePorts {
  const ports = new Map<string, { inputs: Set<string>; outputs: Set<string> }>();
  const of = (id: string) => {
    let entry = ports.get(id);
    if (!entry) ports.set(id, (entry = { inputs: new Set(), outputs: new Set() }));
    return entry;
  };
  for (const e of edges) {
    of(e.target).inputs.add(e.targetPort);
    of(e.source).outputs.add(e.sourcePort);
  }
  return (id) => ports.get(id) ?? NO_PORTS;
}

// What the far view's layer draws, in graph units: each node's box with its title bar and handle
// dots, and the cables between handles, laid out as the editor lays out the far face and its cable
// ends. Only what meets the view is kept.
//
//   const shapes = farShapes(catalog, preset);
//   const world = farWorld(nodes, edges, (n) => shapes(n) ?? measuredShape(...));
//   const scene = visibleScene(world, viewRect(transform, width, height));
import type { AppearancePreset } from "./appearance";
import type { CanvasCatalog } from "./catalogView";
import { CABLE_WIDTH, cableCurve, MUTED, SELECTED_CABLE_WIDTH, type CableCurve, type CanvasEdge, type CanvasNode, type Point } from "./graphMapping";
import { farLayout, NODE_BORDER, nodeFace, type KnownNodeFace, type PortFace } from "./nodeFace";

export interface Rect {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** A handle's box from its node's corner, as the editor measures it. */
export interface HandleBox {
  id?: string | null;
  x: number;
  y: number;
  width: number;
  height: number;
}

export interface FarHandle extends HandleBox {
  color: string;
}

/** The far face's look: its box, the title bar's height and category, and the handles' colours. */
export interface FarLook {
  radius: number;
  bar: number;
  background: string;
  border: string;
  category: string;
}

/** A node's drawn outline and the handles its cables end at; `look` is null for a kind outside the catalog. */
export interface NodeShape {
  width: number;
  height: number;
  look: FarLook | null;
  sources: readonly FarHandle[] | readonly HandleBox[];
  targets: readonly FarHandle[] | readonly HandleBox[];
}

export interface SceneNode {
  id: string;
  x: number;
  y: number;
  shape: NodeShape;
  selected: boolean;
  /** All that its drawing covers: the box, the handles and the selection ring. */
  bounds: Rect;
}

export interface SceneCable {
  id: string;
  curve: CableCurve;
  stroke: string;
  width: number;
  bounds: Rect;
}

export interface Scene {
  nodes: SceneNode[];
  cables: SceneCable[];
}

/** A handle is a 10 px dot in a 2 px ring (StrategyCanvas.css), centred on the box's padding edge. */
export const HANDLE_DOT = 10;
export const HANDLE_SIZE = HANDLE_DOT + 4;
/** How far past a node's box its drawing reaches: the handles' outer half and the selection ring. */
const OVERHANG = HANDLE_SIZE / 2;

/** All that a node's drawing covers at `at`: the box, the handles and the selection ring. */
function drawnBounds({ x, y }: Point, shape: NodeShape): Rect {
  return { x: x - OVERHANG, y: y - OVERHANG, width: shape.width + 2 * OVERHANG, height: shape.height + 2 * OVERHANG };
}

const handles = (ports: readonly PortFace[], centres: readonly number[], x: number): FarHandle[] =>
  ports.map((port, i) => ({
    id: port.id,
    x: x - HANDLE_SIZE / 2,
    y: NODE_BORDER + centres[i] - HANDLE_SIZE / 2,
    width: HANDLE_SIZE,
    height: HANDLE_SIZE,
    color: port.color,
  }));

/** The far face of a known node: the box `FarNode` lays out, with inputs on the left edge and outputs on the right. */
export function farShape(face: KnownNodeFace): NodeShape {
  const look = face.appearance;
  const layout = farLayout(face);
  return {
    width: look.width,
    height: layout.minHeight,
    look: { radius: look.radius, bar: layout.bar, background: look.backgroundColor, border: look.borderColor, category: face.category },
    targets: handles(face.inputs, layout.inputs, NODE_BORDER),
    sources: handles(face.outputs, layout.outputs, look.width - NODE_BORDER),
  };
}

const NO_PORTS: ReadonlySet<string> = new Set();

/**
 * The far shape of each node whose kind is in the catalog, or null; kept per node data object, so
 * that a pan works out no face again.
 */
export function farShapes(catalog: CanvasCatalog | null, preset: AppearancePreset): (node: CanvasNode) => NodeShape | null {
  const cache = new WeakMap<object, NodeShape | null>();
  return (node) => {
    let shape = cache.get(node.data);
    if (shape === undefined) {
      const face = nodeFace(node.data.kind, node.data.params, catalog?.byKind.get(node.data.kind), preset, NO_PORTS, false);
      shape = face.known ? farShape(face) : null;
      cache.set(node.data, shape);
    }
    return shape;
  };
}

/** The outline of a node the editor has measured, for kinds without a far face; null before its first measurement. */
export function measuredShape(
  measured: { width?: number; height?: number } | undefined,
  bounds: { source?: readonly HandleBox[] | null; target?: readonly HandleBox[] | null } | undefined,
): NodeShape | null {
  if (measured?.width === undefined || measured.height === undefined) return null;
  return { width: measured.width, height: measured.height, look: null, sources: bounds?.source ?? [], targets: bounds?.target ?? [] };
}

/** The part of the graph a pane of `width` by `height` shows at the editor's transform [x, y, zoom]. */
export function viewRect([x, y, zoom]: readonly [number, number, number], width: number, height: number): Rect {
  return { x: -x / zoom, y: -y / zoom, width: width / zoom, height: height / zoom };
}

/** Whether two rectangles share more than an edge. */
export function overlaps(a: Rect, b: Rect): boolean {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

/** The box around a cable's curve and its stroke: the curve lies within its control points. */
export function curveBounds({ from, c1, c2, to }: CableCurve, stroke: number): Rect {
  const x = Math.min(from.x, c1.x, c2.x, to.x) - stroke / 2;
  const y = Math.min(from.y, c1.y, c2.y, to.y) - stroke / 2;
  return { x, y, width: Math.max(from.x, c1.x, c2.x, to.x) + stroke / 2 - x, height: Math.max(from.y, c1.y, c2.y, to.y) + stroke / 2 - y };
}

/** The handle a cable names, or the first one when it names none, as the editor picks it. */
function pick(boxes: readonly HandleBox[], id: string | null | undefined): HandleBox | undefined {
  return id ? boxes.find((b) => b.id === id) : boxes[0];
}

/** Where a cable meets a handle: an output's outer right edge, an input's outer left edge, at mid-height. */
export function cableEnd(node: Point, handle: HandleBox, side: "source" | "target"): Point {
  return { x: node.x + handle.x + (side === "source" ? handle.width : 0), y: node.y + handle.y + handle.height / 2 };
}

/**
 * Every node and cable the layer can draw: cables in document order, then the nodes, the selected
 * ones last as the editor raises them. A cable without both of its handles is not drawn. It is
 * worked out once per graph and selection; a pan only picks from it (`visibleScene`).
 */
export function farWorld(nodes: readonly CanvasNode[], edges: readonly CanvasEdge[], shapeOf: (node: CanvasNode) => NodeShape | null): Scene {
  const placed = new Map<string, { at: Point; shape: NodeShape }>();
  const drawn: SceneNode[] = [];
  const raised: SceneNode[] = [];
  for (const node of nodes) {
    const shape = shapeOf(node);
    if (!shape) continue;
    const { x, y } = node.position;
    placed.set(node.id, { at: node.position, shape });
    const selected = node.selected === true;
    (selected ? raised : drawn).push({ id: node.id, x, y, shape, selected, bounds: drawnBounds(node.position, shape) });
  }
  const cables: SceneCable[] = [];
  for (const edge of edges) {
    const source = placed.get(edge.source);
    const target = placed.get(edge.target);
    const out = source && pick(source.shape.sources, edge.sourceHandle);
    const into = target && pick(target.shape.targets, edge.targetHandle);
    if (!out || !into) continue;
    const width = edge.selected ? SELECTED_CABLE_WIDTH : Number(edge.style?.strokeWidth ?? CABLE_WIDTH);
    const curve = cableCurve(cableEnd(source.at, out, "source"), cableEnd(target.at, into, "target"));
    cables.push({ id: edge.id, curve, stroke: String(edge.style?.stroke ?? MUTED), width, bounds: curveBounds(curve, width) });
  }
  return { nodes: drawn.concat(raised), cables };
}

/** The part of a world that meets `view`, in its order. */
export function visibleScene(world: Scene, view: Rect): Scene {
  return { nodes: world.nodes.filter((n) => overlaps(n.bounds, view)), cables: world.cables.filter((c) => overlaps(c.bounds, view)) };
}

/** How far from a cable's line, in graph units, the pointer still takes it: the editor's cables take 10 units either side. */
export const CABLE_REACH = 10;
/** A cable's curve is tested as this many straight pieces. */
const CABLE_PIECES = 32;

function pointOnCurve({ from, c1, c2, to }: CableCurve, t: number): Point {
  const u = 1 - t;
  const [a, b, c, d] = [u * u * u, 3 * u * u * t, 3 * u * t * t, t * t * t];
  return { x: a * from.x + b * c1.x + c * c2.x + d * to.x, y: a * from.y + b * c1.y + c * c2.y + d * to.y };
}

function distanceToPiece(p: Point, a: Point, b: Point): number {
  const dx = b.x - a.x;
  const dy = b.y - a.y;
  const length = dx * dx + dy * dy;
  const t = length === 0 ? 0 : Math.min(1, Math.max(0, ((p.x - a.x) * dx + (p.y - a.y) * dy) / length));
  return Math.hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
}

/** The topmost cable of a world within `CABLE_REACH` of a graph point (and half its stroke), or undefined. */
export function cableAt(world: Scene, p: Point): SceneCable | undefined {
  for (let i = world.cables.length - 1; i >= 0; i--) {
    const cable = world.cables[i];
    const reach = CABLE_REACH + cable.width / 2;
    const { x, y, width, height } = cable.bounds;
    if (p.x < x - reach || p.x > x + width + reach || p.y < y - reach || p.y > y + height + reach) continue;
    let last = cable.curve.from;
    for (let k = 1; k <= CABLE_PIECES; k++) {
      const next = pointOnCurve(cable.curve, k / CABLE_PIECES);
      if (distanceToPiece(p, last, next) <= reach) return cable;
      last = next;
    }
  }
  return undefined;
}

/** The indices of the tiles of `tile` pixels that cover 0 to `size` when tile 0 starts at `origin`. */
export function tileRange(origin: number, size: number, tile: number): number[] {
  const first = Math.floor(-origin / tile);
  const last = Math.ceil((size - origin) / tile) - 1;
  return Array.from({ length: Math.max(0, last - first + 1) }, (_, k) => first + k);
}

/** The part of the graph tile `i`, `j` of `tile` pixels shows at `scale` pixels a unit. */
export function tileRect(i: number, j: number, tile: number, scale: number): Rect {
  return { x: (i * tile) / scale, y: (j * tile) / scale, width: tile / scale, height: tile / scale };
}

/**
 * The nodes in runs that can each be drawn pass by pass (all boxes, then all bars, …) and look as
 * when drawn one by one: a run ends before a node that overlaps one already in it.
 */
export function drawingRuns(nodes: readonly SceneNode[]): SceneNode[][] {
  const runs: SceneNode[][] = [];
  let run: SceneNode[] = [];
  for (const node of nodes) {
    if (run.some((other) => overlaps(other.bounds, node.bounds))) {
      runs.push(run);
      run = [];
    }
    run.push(node);
  }
  if (run.length > 0) runs.push(run);
  return runs;
}

const covering = new WeakSet<readonly CanvasNode[]>();

/** Nodes that come into view after a far move come back in this many parts, one a frame, so that no frame mounts them all. */
export const RETURN_PARTS = 4;

/**
 * Where the editor came to rest far out: the nodes it may mount are those within `view`; after a
 * move, those that were outside `before` come back `shown` parts of `RETURN_PARTS` at a time (null
 * when all are back, and `before` then plays no part).
 */
export interface Rest {
  view: Rect;
  before: Rect | null;
  shown: number | null;
}

/** Each node's hidden copy, kept while the node object is, so that the editor takes it as unchanged. */
const hiddenCopies = new WeakMap<CanvasNode, CanvasNode>();

function hiddenCopy(node: CanvasNode): CanvasNode {
  let copy = hiddenCopies.get(node);
  if (!copy) hiddenCopies.set(node, (copy = { ...node, hidden: true }));
  return copy;
}

/** Whether a node's drawing meets `rect`; a node without a shape yet (an unmeasured unknown kind) does. */
function meets(node: CanvasNode, shape: NodeShape | null, rect: Rect): boolean {
  return !shape || overlaps(drawnBounds(node.position, shape), rect);
}

/**
 * The nodes as the editor gets them far out: those outside the view it rests on hidden, so that while
 * the user pans or zooms it mounts none as they come into view (the layer alone draws them) and the
 * press of a pan changes nothing. `isCovering` knows the list.
 */
export function restingNodes(nodes: readonly CanvasNode[], shapeOf: (node: CanvasNode) => NodeShape | null, rest: Rest): CanvasNode[] {
  const { view, before, shown } = rest;
  const resting = nodes.map((n, i) => {
    const shape = shapeOf(n);
    if (!meets(n, shape, view)) return hiddenCopy(n);
    if (shown === null || i % RETURN_PARTS < shown || (before !== null && meets(n, shape, before))) return n;
    return hiddenCopy(n);
  });
  covering.add(resting);
  return resting;
}

export const isCovering = (nodes: readonly object[]) => covering.has(nodes as CanvasNode[]);

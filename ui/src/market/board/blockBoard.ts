// The layout of a market terminal's block board: a binary tree of row and column splits over
// chart leaves (at most eight) and named blocks, with the operations that reshape it. Every
// operation answers the next board, or null when it does not apply.
//
//   const next = dropItem(board, "c1", "right", "ETHUSDT");   // a new chart c2 right of c1
//   const moved = movePrice(board, "bottom");

export type SplitDirection = "row" | "column";
export type Side = "left" | "right" | "top" | "bottom";
export type Zone = Side | "center";

export interface SplitNode {
  type: "split";
  direction: SplitDirection;
  /** The share of side a, 0.05..0.95. */
  ratio: number;
  a: BlockNode;
  b: BlockNode;
  /** That side takes its content's height and the other the rest. */
  fit?: "a" | "b";
}

export interface BlockLeaf {
  type: "block";
  id: string;
}

export interface ChartLeaf {
  type: "chart";
  /** "c1" … "c8". */
  id: string;
  /** The pair or series shown, or null for an empty chart. */
  item: string | null;
  interval?: string;
}

export type Leaf = BlockLeaf | ChartLeaf;
export type BlockNode = SplitNode | Leaf;

export interface BlockBoard {
  root: BlockNode;
  /** The id of the active chart. */
  active: string;
}

export interface BoardSpec {
  /** The catalogue's block ids in order; the first is the price block. */
  blocks: readonly string[];
  isItem: (item: string) => boolean;
  /** Which chart intervals are valid; without it charts carry none. */
  isInterval?: (interval: string) => boolean;
}

export const maxCharts = 8;
export const priceBlockId = "quote";
export const chartIds = Array.from({ length: maxCharts }, (_, i) => `c${i + 1}`);
const minRatio = 0.05;
const maxRatio = 0.95;
const maxDepth = 24;

export const clampRatio = (ratio: number): number => (Number.isFinite(ratio) ? Math.min(maxRatio, Math.max(minRatio, ratio)) : 0.5);

const split = (direction: SplitDirection, ratio: number, a: BlockNode, b: BlockNode, fit?: "a" | "b"): SplitNode =>
  fit ? { type: "split", direction, ratio: clampRatio(ratio), a, b, fit } : { type: "split", direction, ratio: clampRatio(ratio), a, b };

/** The leaves from left to right (side a before side b). */
export function leaves(node: BlockNode): Leaf[] {
  return node.type === "split" ? [...leaves(node.a), ...leaves(node.b)] : [node];
}

export const charts = (board: BlockBoard): ChartLeaf[] => leaves(board.root).filter((l): l is ChartLeaf => l.type === "chart");
export const hasBlock = (board: BlockBoard, id: string): boolean => leaves(board.root).some((l) => l.type === "block" && l.id === id);
const findLeaf = (board: BlockBoard, id: string): Leaf | undefined => leaves(board.root).find((l) => l.id === id);

/** The chart whose id is active, else the first chart. */
export function activeChart(board: BlockBoard): ChartLeaf {
  const all = charts(board);
  return all.find((c) => c.id === board.active) ?? all[0];
}

/** The lowest free chart id, or null when all eight are used. */
export function nextChartId(board: BlockBoard): string | null {
  const used = new Set(charts(board).map((c) => c.id));
  return chartIds.find((id) => !used.has(id)) ?? null;
}

/** The node without the leaf (a split that loses a side becomes its other side); null when the node was that leaf. */
export function removeLeaf(node: BlockNode, id: string): BlockNode | null {
  if (node.type !== "split") return node.id === id ? null : node;
  const a = removeLeaf(node.a, id);
  const b = removeLeaf(node.b, id);
  if (a === null) return b;
  if (b === null) return a;
  return a === node.a && b === node.b ? node : { ...node, a, b };
}

/** Replaces the target by a split holding it and the new leaf on that side; the new leaf gets the share. */
export function insertBeside(node: BlockNode, target: string, side: Side, leaf: Leaf, share = 0.5): BlockNode {
  if (node.type === "split") {
    const a = insertBeside(node.a, target, side, leaf, share);
    const b = insertBeside(node.b, target, side, leaf, share);
    return a === node.a && b === node.b ? node : { ...node, a, b };
  }
  if (node.id !== target) return node;
  const direction: SplitDirection = side === "left" || side === "right" ? "row" : "column";
  return side === "left" || side === "top" ? split(direction, share, leaf, node) : split(direction, 1 - share, node, leaf);
}

function mapLeaves(node: BlockNode, next: (leaf: Leaf) => BlockNode): BlockNode {
  if (node.type !== "split") return next(node);
  const a = mapLeaves(node.a, next);
  const b = mapLeaves(node.b, next);
  return a === node.a && b === node.b ? node : { ...node, a, b };
}

const replaceLeaf = (node: BlockNode, id: string, next: (leaf: Leaf) => BlockNode): BlockNode =>
  mapLeaves(node, (leaf) => (leaf.id === id ? next(leaf) : leaf));

const withActive = (root: BlockNode, active: string): BlockBoard => {
  const board = { root, active };
  return { root, active: activeChart(board).id };
};

/** Clears a chart that shows something, removes any other leaf; the only chart, empty, stays. */
export function closeLeaf(board: BlockBoard, id: string): BlockBoard | null {
  const leaf = findLeaf(board, id);
  if (!leaf) return null;
  if (leaf.type === "chart" && leaf.item !== null) return setChart(board, id, { item: null });
  if (leaf.type === "chart" && charts(board).length === 1) return null;
  const root = removeLeaf(board.root, id);
  return root ? withActive(root, board.active) : null;
}

/** Shows the item in the chart (centre), or in a new chart beside it (an edge); null past eight charts. */
export function dropItem(board: BlockBoard, chartId: string, zone: Zone, item: string): BlockBoard | null {
  const target = findLeaf(board, chartId);
  if (target?.type !== "chart") return null;
  if (zone === "center") {
    const root = replaceLeaf(board.root, chartId, (l) => ({ ...(l as ChartLeaf), item }));
    return { root, active: chartId };
  }
  const id = nextChartId(board);
  if (!id) return null;
  const leaf: ChartLeaf = target.interval !== undefined ? { type: "chart", id, item, interval: target.interval } : { type: "chart", id, item };
  return { root: insertBeside(board.root, chartId, zone, leaf), active: id };
}

/** Swaps two leaves of a kind (centre), or moves a chart to a side of another; blocks only swap, the price block never moves here. */
export function moveLeaf(board: BlockBoard, from: string, to: string, zone: Zone): BlockBoard | null {
  const moved = findLeaf(board, from);
  const target = findLeaf(board, to);
  if (!moved || !target || from === to || moved.type !== target.type) return null;
  if (moved.type === "block" && (zone !== "center" || from === priceBlockId || to === priceBlockId)) return null;
  if (zone === "center") {
    const root = mapLeaves(board.root, (leaf) => (leaf.id === from ? target : leaf.id === to ? moved : leaf));
    return { root, active: board.active };
  }
  const rest = removeLeaf(board.root, from);
  if (!rest) return null;
  return { root: insertBeside(rest, to, zone, moved), active: board.active };
}

const isPrice = (node: BlockNode) => node.type === "block" && node.id === priceBlockId;

/** "top" or "bottom" when the price block forms a band of the root, else null. */
export function pricePlace(board: BlockBoard): "top" | "bottom" | null {
  const root = board.root;
  if (root.type !== "split" || root.direction !== "column") return null;
  if (isPrice(root.a)) return "top";
  if (isPrice(root.b)) return "bottom";
  return null;
}

/** Moves the price block into a band at the top or the bottom of the board. */
export function movePrice(board: BlockBoard, place: "top" | "bottom"): BlockBoard | null {
  if (!hasBlock(board, priceBlockId) || pricePlace(board) === place) return null;
  const rest = removeLeaf(board.root, priceBlockId);
  if (!rest) return null;
  const price: BlockLeaf = { type: "block", id: priceBlockId };
  const root = place === "top" ? split("column", 0.2, price, rest, "a") : split("column", 0.8, rest, price, "b");
  return { root, active: board.active };
}

// The split that chartsPlace examines, and how to put a replacement back in its place.
function chartsSplit(board: BlockBoard): { node: BlockNode; put: (node: BlockNode) => BlockNode } {
  const root = board.root;
  const place = pricePlace(board);
  if (root.type === "split" && place === "top") return { node: root.b, put: (b) => ({ ...root, b }) };
  if (root.type === "split" && place === "bottom") return { node: root.a, put: (a) => ({ ...root, a }) };
  return { node: root, put: (node) => node };
}

const holdsAllCharts = (node: BlockNode, count: number) => leaves(node).filter((l) => l.type === "chart").length === count;

/** Where the charts sit as one side of the board's main split, or null. */
export function chartsPlace(board: BlockBoard): Side | null {
  const { node } = chartsSplit(board);
  if (node.type !== "split") return null;
  const count = charts(board).length;
  const inA = holdsAllCharts(node.a, count);
  const inB = holdsAllCharts(node.b, count);
  if (inA === inB) return null;
  if (node.direction === "row") return inA ? "left" : "right";
  return inA ? "top" : "bottom";
}

/** Puts the charts' side of the main split on the requested side, keeping their share. */
export function moveCharts(board: BlockBoard, place: Side): BlockBoard | null {
  const now = chartsPlace(board);
  if (now === null || now === place) return null;
  const { node, put } = chartsSplit(board);
  if (node.type !== "split") return null;
  const chartsA = now === "left" || now === "top";
  const chartSide = chartsA ? node.a : node.b;
  const other = chartsA ? node.b : node.a;
  const share = chartsA ? node.ratio : 1 - node.ratio;
  const direction: SplitDirection = place === "left" || place === "right" ? "row" : "column";
  const next = place === "left" || place === "top" ? split(direction, share, chartSide, other) : split(direction, 1 - share, other, chartSide);
  return { root: put(next), active: board.active };
}

/** The split at the path ("a" and "b" steps from the root) takes the ratio, clamped, and loses its fit. */
export function setRatio(board: BlockBoard, path: readonly ("a" | "b")[], ratio: number): BlockBoard | null {
  const at = (node: BlockNode, depth: number): BlockNode | null => {
    if (node.type !== "split") return null;
    if (depth === path.length) {
      const { fit: _fit, ...rest } = node;
      return { ...rest, ratio: clampRatio(ratio) };
    }
    const step = path[depth];
    const child = at(node[step], depth + 1);
    return child ? { ...node, [step]: child } : null;
  };
  const root = at(board.root, 0);
  return root ? { root, active: board.active } : null;
}

/** Merges the fields into that chart. */
export function setChart(board: BlockBoard, chartId: string, fields: { item?: string | null; interval?: string }): BlockBoard | null {
  const target = findLeaf(board, chartId);
  if (target?.type !== "chart") return null;
  return { root: replaceLeaf(board.root, chartId, (l) => ({ ...(l as ChartLeaf), ...fields })), active: board.active };
}

/** Makes a chart active; blocks are ignored. */
export function activate(board: BlockBoard, id: string): BlockBoard | null {
  const target = findLeaf(board, id);
  if (target?.type !== "chart" || board.active === id) return null;
  return { root: board.root, active: id };
}

/** Activates a chart that shows the item, or shows it in the active chart. */
export function showItem(board: BlockBoard, item: string): BlockBoard | null {
  const showing = charts(board).find((c) => c.item === item);
  if (showing) return showing.id === activeChart(board).id ? null : { root: board.root, active: showing.id };
  return setChart({ ...board, active: activeChart(board).id }, activeChart(board).id, { item });
}

/** An empty chart right of the active one, at its interval, made active. */
export function newChart(board: BlockBoard): BlockBoard | null {
  const id = nextChartId(board);
  if (!id) return null;
  const active = activeChart(board);
  const leaf: ChartLeaf = active.interval !== undefined ? { type: "chart", id, item: null, interval: active.interval } : { type: "chart", id, item: null };
  return { root: insertBeside(board.root, active.id, "right", leaf), active: id };
}

/** Adds a catalogue block: the price block as the top band, another below its nearest earlier neighbour, else above its nearest later one, else at the right. */
export function addBlock(board: BlockBoard, spec: BoardSpec, blockId: string): BlockBoard | null {
  const at = spec.blocks.indexOf(blockId);
  if (at < 0 || hasBlock(board, blockId)) return null;
  const leaf: BlockLeaf = { type: "block", id: blockId };
  if (blockId === spec.blocks[0]) return { root: split("column", 0.2, leaf, board.root, "a"), active: board.active };
  const present = (id: string) => id !== spec.blocks[0] && hasBlock(board, id);
  const earlier = spec.blocks.slice(0, at).findLast(present);
  if (earlier) return { root: insertBeside(board.root, earlier, "bottom", leaf), active: board.active };
  const later = spec.blocks.slice(at + 1).find(present);
  if (later) return { root: insertBeside(board.root, later, "top", leaf), active: board.active };
  return { root: split("row", 0.74, board.root, leaf), active: board.active };
}

/** Closes a present block, adds an absent one. */
export function toggleBlock(board: BlockBoard, spec: BoardSpec, id: string): BlockBoard | null {
  return hasBlock(board, id) ? closeLeaf(board, id) : addBlock(board, spec, id);
}

/** A right-nested chain of splits giving every leaf an equal share. */
export function evenChain(direction: SplitDirection, nodes: readonly BlockNode[]): BlockNode {
  if (nodes.length === 0) throw new Error("evenChain needs a leaf");
  if (nodes.length === 1) return nodes[0];
  return split(direction, 1 / nodes.length, nodes[0], evenChain(direction, nodes.slice(1)));
}

const isRecord = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);

/** A stored board, checked against the spec; null when it is refused. */
export function readBoard(text: string | null | undefined, spec: BoardSpec): BlockBoard | null {
  let value: unknown;
  try {
    value = JSON.parse(text ?? "");
  } catch {
    return null;
  }
  if (!isRecord(value)) return null;
  const seen = new Set<string>();
  const blocks = new Set(spec.blocks);

  const node = (v: unknown, depth: number): BlockNode | null => {
    if (depth > maxDepth || !isRecord(v)) return null;
    if (v.type === "split") {
      if ((v.direction !== "row" && v.direction !== "column") || typeof v.ratio !== "number") return null;
      if (v.fit !== undefined && v.fit !== "a" && v.fit !== "b") return null;
      const a = node(v.a, depth + 1);
      const b = a && node(v.b, depth + 1);
      return a && b ? split(v.direction, v.ratio, a, b, v.fit) : null;
    }
    if (typeof v.id !== "string" || seen.has(v.id)) return null;
    seen.add(v.id);
    if (v.type === "block") return blocks.has(v.id) ? { type: "block", id: v.id } : null;
    if (v.type !== "chart" || !chartIds.includes(v.id)) return null;
    const item = v.item ?? null;
    if (item !== null && (typeof item !== "string" || !spec.isItem(item))) return null;
    if (v.interval === undefined) return { type: "chart", id: v.id, item };
    if (typeof v.interval !== "string" || !spec.isInterval?.(v.interval)) return null;
    return { type: "chart", id: v.id, item, interval: v.interval };
  };

  const root = node(value.root, 1);
  if (!root) return null;
  const all = leaves(root).filter((l) => l.type === "chart");
  if (all.length === 0) return null;
  const active = all.some((c) => c.id === value.active) ? (value.active as string) : all[0].id;
  const board: BlockBoard = { root, active };
  if (hasBlock(board, priceBlockId) && pricePlace(board) === null) return movePrice(board, "top");
  return board;
}

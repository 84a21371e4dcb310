// The drag and drop of the block board: what is being dragged (held by the page, since the
// browser hides a drag's data until the drop), the zone under the pointer, what a drop there
// would do, and the bounds of a divider.
import { dropItem, moveLeaf, movePrice, type BlockBoard, type Side, type Zone } from "./blockBoard";

export const marketItemType = "application/x-velmar-market-item";

export type BoardDrag =
  | { kind: "item"; item: string }
  | { kind: "block"; id: string }
  | { kind: "price" }
  | { kind: "dock" };

let current: BoardDrag | null = null;
const listeners = new Set<() => void>();

/** The drag in progress, one at a time for the whole page. */
export const boardDrag = {
  get: (): BoardDrag | null => current,
  start(drag: BoardDrag) {
    current = drag;
    for (const listener of [...listeners]) listener();
  },
  end() {
    if (current === null) return;
    current = null;
    for (const listener of [...listeners]) listener();
  },
  subscribe(listener: () => void) {
    listeners.add(listener);
    return () => void listeners.delete(listener);
  },
};

export interface Rect {
  left: number;
  top: number;
  width: number;
  height: number;
}

const centreMargin = 0.24;

/** The leaf's edge nearest to the point. */
export function nearestSide(rect: Rect, x: number, y: number): Side {
  const distances: [Side, number][] = [
    ["left", x - rect.left],
    ["right", rect.left + rect.width - x],
    ["top", y - rect.top],
    ["bottom", rect.top + rect.height - y],
  ];
  return distances.reduce((best, d) => (d[1] < best[1] ? d : best))[0];
}

/** "center" for a block leaf or a point at least 24 % of the leaf's size from every edge, else the nearest side. */
export function dropZone(rect: Rect, x: number, y: number, leafKind: "chart" | "block"): Zone {
  if (leafKind === "block") return "center";
  const fx = (x - rect.left) / rect.width;
  const fy = (y - rect.top) / rect.height;
  const inside = (f: number) => f >= centreMargin && f <= 1 - centreMargin;
  return inside(fx) && inside(fy) ? "center" : nearestSide(rect, x, y);
}

export interface Proposal {
  board: BlockBoard;
  zone: Zone;
}

/** What dropping the drag on the leaf would make of the board; an item falls back to replacing the chart when no chart can be added. */
export function proposeLeafDrop(board: BlockBoard, drag: BoardDrag, leafId: string, zone: Zone): Proposal | null {
  if (drag.kind === "block") {
    const next = moveLeaf(board, drag.id, leafId, zone);
    return next ? { board: next, zone } : null;
  }
  if (drag.kind !== "item") return null;
  const next = dropItem(board, leafId, zone, drag.item);
  if (next) return { board: next, zone };
  if (zone === "center") return null;
  const replaced = dropItem(board, leafId, "center", drag.item);
  return replaced ? { board: replaced, zone: "center" } : null;
}

/** The price band goes to the half of the board under the pointer; null when it is there already. */
export function proposePriceDrop(board: BlockBoard, rect: Rect, y: number): { board: BlockBoard; side: "top" | "bottom" } | null {
  const side = y < rect.top + rect.height / 2 ? "top" : "bottom";
  const next = movePrice(board, side);
  return next ? { board: next, side } : null;
}

/** The band indicator's size: top and bottom bands min(max(h, 48), a third of the board) tall, side bands 120 px wide. */
export function bandSize(side: Side, boardHeight: number, priceHeight: number | null): number {
  if (side === "left" || side === "right") return 120;
  return Math.min(Math.max(priceHeight ?? 64, 48), boardHeight / 3);
}

/** The smallest share a divider leaves each side of a split S px long: 72 px, at most 45 %. */
export const dividerBound = (size: number): number => Math.min(0.45, size > 0 ? 72 / size : 0.45);

/** The share of side a with the pointer at `offset` px along a split of `size` px. */
export function dividerShare(offset: number, size: number): number {
  const w = dividerBound(size);
  const share = size > 0 ? offset / size : 0.5;
  return Math.min(1 - w, Math.max(w, share));
}

export const dividerKeyStep = 0.03;

/** The ratio after an arrow key on a divider, or null for an arrow across the split. */
export function dividerKey(key: string, direction: "row" | "column", ratio: number): number | null {
  const keys = direction === "row" ? { less: "ArrowLeft", more: "ArrowRight" } : { less: "ArrowUp", more: "ArrowDown" };
  if (key === keys.less) return ratio - dividerKeyStep;
  if (key === keys.more) return ratio + dividerKeyStep;
  return null;
}

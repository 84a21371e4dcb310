// The explorer's tree as rows: sibling order, the open path, and the guide lines left of each row.
import type { ExplorerItem } from "../shared/explorerItem";

export type GuideShape = "none" | "pass" | "tee" | "elbow";
export type GuideActive = "none" | "through" | "target";

export interface TreeGuide {
  shape: GuideShape;
  active: GuideActive;
}

export interface TreeRow {
  item: ExplorerItem;
  depth: number;
  hasChildren: boolean;
  /** One per column left of the item; the last is the row's own connector. */
  guides: TreeGuide[];
  onPath: boolean;
  /** Index among its sorted siblings. */
  position: number;
}

const collator = new Intl.Collator("en", { numeric: true, sensitivity: "base" });

/** Folders first; then names by value of their digit runs, ignoring case and accents. */
export function compareExplorerItems(a: ExplorerItem, b: ExplorerItem): number {
  if (a.kind !== b.kind) return a.kind === "folder" ? -1 : 1;
  return collator.compare(a.name, b.name);
}

/** The item's ancestors from the top-most down to the item itself; empty for an unknown id. */
export function ancestorPath(items: readonly ExplorerItem[], id: string | null): string[] {
  const byId = new Map(items.map((i) => [i.id, i]));
  let item = id === null ? undefined : byId.get(id);
  if (!item) return [];
  const path = [item.id];
  const seen = new Set(path);
  while (item.parent !== null && byId.has(item.parent) && !seen.has(item.parent)) {
    seen.add(item.parent);
    path.unshift(item.parent);
    item = byId.get(item.parent)!;
  }
  return path;
}

/** Children by parent id (null for the top level), each group in display order (a stable sort). */
export function childrenByParent(items: readonly ExplorerItem[]): Map<string | null, ExplorerItem[]> {
  const groups = new Map<string | null, ExplorerItem[]>();
  for (const item of items) {
    const group = groups.get(item.parent);
    if (group) group.push(item);
    else groups.set(item.parent, [item]);
  }
  for (const group of groups.values()) group.sort(compareExplorerItems);
  return groups;
}

interface Ancestor {
  onPath: boolean;
  hasLaterSiblings: boolean;
}

/** The displayed rows: depth first, children of expanded folders only, with guides and the open path. */
export function buildTreeRows(
  items: readonly ExplorerItem[],
  expanded: ReadonlySet<string>,
  openId: string | null,
): TreeRow[] {
  const groups = childrenByParent(items);
  const path = ancestorPath(items, openId);
  const rows: TreeRow[] = [];
  // emitted[d]: the path's row at depth d has been emitted.
  const emitted: boolean[] = [];
  // Column k carries the children of the ancestor at depth k; it is highlighted until the
  // branch into the path's next element has been drawn.
  const live = (trail: Ancestor[], k: number) => trail[k].onPath && k + 1 < path.length && !emitted[k + 1];

  const walk = (parent: string | null, depth: number, trail: Ancestor[]) => {
    const children = groups.get(parent) ?? [];
    children.forEach((item, position) => {
      const hasLaterSiblings = position < children.length - 1;
      const onPath = (depth === 0 || trail[depth - 1].onPath) && path[depth] === item.id;
      const guides: TreeGuide[] = [];
      for (let k = 0; k < depth - 1; k++) {
        const shape = trail[k + 1].hasLaterSiblings ? "pass" : "none";
        guides.push({ shape, active: shape === "pass" && live(trail, k) ? "through" : "none" });
      }
      if (depth > 0) {
        const active = live(trail, depth - 1) ? (onPath ? "target" : "through") : "none";
        guides.push({ shape: hasLaterSiblings ? "tee" : "elbow", active });
      }
      rows.push({ item, depth, hasChildren: groups.has(item.id), guides, onPath, position });
      if (onPath) emitted[depth] = true;
      if (item.kind === "folder" && expanded.has(item.id)) {
        walk(item.id, depth + 1, [...trail, { onPath, hasLaterSiblings }]);
      }
    });
  };
  walk(null, 0, []);
  return rows;
}

/** Layout of the tree, in CSS pixels. */
export const TREE = { padding: 8, indent: 16, rowHeight: 25, chevron: 16, curve: 5 } as const;

export type GuideSegment =
  | { kind: "line"; x: number; y1: number; y2: number; active: boolean }
  | { kind: "branch"; d: string; active: boolean };

/** The lines that draw a row's guides; `chevron` when the row shows one (a folder with children). */
export function guideSegments(guides: readonly TreeGuide[], chevron: boolean): GuideSegment[] {
  const { padding, indent, rowHeight, curve } = TREE;
  const mid = rowHeight / 2;
  const knee = mid - curve;
  const segments: GuideSegment[] = [];
  guides.forEach(({ shape, active }, k) => {
    const x = padding + indent * k + 7.5;
    if (shape === "pass") segments.push({ kind: "line", x, y1: 0, y2: rowHeight, active: active === "through" });
    if (shape !== "tee" && shape !== "elbow") return;
    segments.push({ kind: "line", x, y1: 0, y2: knee, active: active !== "none" });
    if (shape === "tee") segments.push({ kind: "line", x, y1: knee, y2: rowHeight, active: active === "through" });
    const end = padding + indent * (k + 1) + (chevron ? 1 : 13);
    segments.push({ kind: "branch", d: `M ${x} ${knee} Q ${x} ${mid} ${x + curve} ${mid} H ${end}`, active: active === "target" });
  });
  return segments;
}

/** Width of a row's guide drawing. */
export const guidesWidth = (count: number) => TREE.padding + TREE.indent * count + TREE.chevron;

// The rules of a strip of open tabs: a list of distinct non-empty ids with a limit, kept in
// browser storage as a JSON list.
//
//   addTab(["BTCUSDT"], "ETHUSDT")                       // ["BTCUSDT", "ETHUSDT"]
//   closeTab(["A", "B", "C"], "C", "C")                  // {tabs: ["A", "B"], active: "B"}

export const defaultTabLimit = 10;
/** Longest stored id. */
export const maxTabId = 200;

/**
 * The tabs with the id appended; while there are more than the limit, the first tab that is
 * neither the new one nor pinned goes (the first other than the new one when all are pinned).
 * An empty id or one already present gives the same list back.
 */
export function addTab(tabs: readonly string[], id: string, limit = defaultTabLimit, pinned: (id: string) => boolean = () => false): readonly string[] {
  if (id === "" || tabs.includes(id)) return tabs;
  const next = [...tabs, id];
  const most = Math.max(1, limit);
  while (next.length > most) {
    let drop = next.findIndex((t) => t !== id && !pinned(t));
    if (drop < 0) drop = next.findIndex((t) => t !== id);
    next.splice(drop, 1);
  }
  return next;
}

/** The tabs without the id; a closed active tab hands over to the tab now at its place, else the last one, else none (""). */
export function closeTab(tabs: readonly string[], id: string, active: string): { tabs: readonly string[]; active: string } {
  const at = tabs.indexOf(id);
  if (at < 0) return { tabs, active };
  const next = tabs.toSpliced(at, 1);
  if (id !== active) return { tabs: next, active };
  return { tabs: next, active: next[at] ?? next[next.length - 1] ?? "" };
}

/** The id `step` places after the current one (before it for a negative step), wrapping; an absent current id counts as the first. */
export function cycleTab(ids: readonly string[], current: string, step: number): string {
  const n = ids.length;
  if (n === 0) return "";
  const at = Math.max(0, ids.indexOf(current));
  return ids[(((at + step) % n) + n) % n];
}

/** The stored list: its strings that are not empty, not too long and not repeated, in order, the last `limit` of them. */
export function readTabs(text: string | null | undefined, limit = defaultTabLimit): string[] {
  let value: unknown;
  try {
    value = JSON.parse(text ?? "");
  } catch {
    return [];
  }
  if (!Array.isArray(value)) return [];
  const kept: string[] = [];
  for (const item of value) {
    if (typeof item === "string" && item !== "" && item.length <= maxTabId && !kept.includes(item)) kept.push(item);
  }
  return kept.slice(Math.max(0, kept.length - limit));
}

/** The tabs that pass the test, in order. */
export function keepTabs(tabs: readonly string[], test: (id: string) => boolean): string[] {
  return tabs.filter(test);
}

/** A tab's place along the strip, in the strip's scroll coordinates. */
export interface TabSpan {
  left: number;
  right: number;
}

/**
 * Where the strip scrolls to show the active tab with `margin` to spare on each side. Scrolling
 * right stops at the first tab edge (less the margin) at or beyond the needed place, never past
 * the active tab's own left edge less the margin.
 */
export function stripScrollTarget(spans: readonly TabSpan[], active: number, scrollLeft: number, width: number, scrollWidth: number, margin = 24): number {
  const tab = spans[active];
  if (!tab) return scrollLeft;
  const most = Math.max(0, scrollWidth - width);
  const clampScroll = (v: number) => Math.min(most, Math.max(0, v));
  if (tab.left - margin < scrollLeft) return clampScroll(tab.left - margin);
  const needed = tab.right + margin - width;
  if (needed <= scrollLeft) return scrollLeft;
  const ceiling = tab.left - margin;
  const edge = spans.map((s) => s.left - margin).filter((e) => e >= needed).reduce((a, b) => Math.min(a, b), Infinity);
  return clampScroll(Math.min(edge, ceiling));
}

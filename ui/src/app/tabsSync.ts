import { LIST_FAILED, type ExplorerModel } from "../explorer/explorerStore";

type ExplorerView = Pick<ExplorerModel, "items" | "loaded" | "error" | "openId">;

/** Usable once it has answered, unless its first listing failed and left no items. */
export function explorerUsable(e: ExplorerView): boolean {
  const failedEmpty = e.items.length === 0 && e.error?.startsWith(LIST_FAILED) === true;
  return e.loaded && !failedEmpty;
}

export const environmentIds = (e: Pick<ExplorerModel, "items">): Set<string> =>
  new Set(e.items.filter((i) => i.kind === "environment").map((i) => i.id));

/** The tabs after an explorer change: the open environment appended, vanished ones dropped while usable. */
export function nextTabs(tabs: string[], explorer: ExplorerView, itemsChanged: boolean): string[] {
  const envs = environmentIds(explorer);
  let next = tabs;
  if (explorer.openId && envs.has(explorer.openId) && !next.includes(explorer.openId)) next = [...next, explorer.openId];
  if (itemsChanged && explorerUsable(explorer)) {
    const kept = next.filter((id) => envs.has(id));
    if (kept.length !== next.length) next = kept;
  }
  return next;
}

/** Environment ids present before an items change and gone after it. */
export function vanishedEnvironments(prev: Pick<ExplorerModel, "items">, next: Pick<ExplorerModel, "items">): string[] {
  const now = environmentIds(next);
  return [...environmentIds(prev)].filter((id) => !now.has(id));
}

/** The tabs the bar shows: stored ids the explorer knows as environments, with their current names. */
export function tabEntries(tabs: string[], items: ExplorerModel["items"]): { id: string; label: string }[] {
  const names = new Map(items.filter((i) => i.kind === "environment").map((i) => [i.id, i.name]));
  return tabs.filter((id) => names.has(id)).map((id) => ({ id, label: names.get(id)! }));
}

// Where a new or dragged item goes, and the free name for a new one.
import type { ExplorerItem } from "../shared/explorerItem";
import { ancestorPath } from "./explorerTree";

/** The folder a new item goes into: the selected folder, the selected environment's folder, else the top level. */
export function createTarget(items: readonly ExplorerItem[], selectedId: string | null): string | null {
  const selected = items.find((i) => i.id === selectedId);
  if (!selected) return null;
  return selected.kind === "folder" ? selected.id : selected.parent;
}

const lower = (name: string) => name.toLocaleLowerCase("en");

/** The base, or "base 2", "base 3", … : the first that no child of the parent has, ignoring case. */
export function uniqueChildName(items: readonly ExplorerItem[], parent: string | null, base: string): string {
  const taken = new Set(items.filter((i) => i.parent === parent).map((i) => lower(i.name)));
  if (!taken.has(lower(base))) return base;
  for (let n = 2; ; n++) {
    const name = `${base} ${n}`;
    if (!taken.has(lower(name))) return name;
  }
}

/**
 * Whether a dragged id may be dropped into a folder (null: the top level). A folder cannot take
 * itself or go into a folder inside it; an empty id is no drag of ours.
 */
export function canDrop(items: readonly ExplorerItem[], draggedId: string, folder: string | null): boolean {
  if (draggedId === "") return false;
  if (folder === null) return true;
  return folder !== draggedId && !ancestorPath(items, folder).includes(draggedId);
}

// The sort of a market list by its last value or its change: a three-step cycle, a stable sort
// with missing values last, and the stored sort of each list.
import { readJson, writeJson } from "../../shell/storage";

export type DirectorySortKey = "last" | "change";
export type SortDirection = "desc" | "asc";

/** A sort, or null for the list's own order. */
export type DirectorySort = { key: DirectorySortKey; direction: SortDirection } | null;

const isKey = (v: unknown): v is DirectorySortKey => v === "last" || v === "change";
const isDirection = (v: unknown): v is SortDirection => v === "desc" || v === "asc";

/** The stored sort; anything but a known key with a known direction means no sort. */
export function readDirectorySort(storageKey: string): DirectorySort {
  const value = readJson(storageKey);
  if (typeof value !== "object" || value === null) return null;
  const { key, direction } = value as Record<string, unknown>;
  return isKey(key) && isDirection(direction) ? { key, direction } : null;
}

/** Stores the sort, or removes the stored key for no sort; a failed write is ignored. */
export function saveDirectorySort(storageKey: string, sort: DirectorySort): void {
  if (sort) {
    writeJson(storageKey, { key: sort.key, direction: sort.direction });
    return;
  }
  try {
    globalThis.localStorage?.removeItem(storageKey);
  } catch {
    // Storage unavailable: the list still shows its own order.
  }
}

/** Another key gives it descending; descending gives ascending; ascending gives no sort. */
export function nextDirectorySort(sort: DirectorySort, key: DirectorySortKey): DirectorySort {
  if (sort?.key !== key) return { key, direction: "desc" };
  return sort.direction === "desc" ? { key, direction: "asc" } : null;
}

/** A new list in sort order; rows without a finite value come last, and ties keep their list order. */
export function sortRows<T>(rows: readonly T[], sort: DirectorySort, valueOf: (row: T, key: DirectorySortKey) => number | null | undefined): T[] {
  if (!sort) return [...rows];
  const sign = sort.direction === "desc" ? -1 : 1;
  const valued: { row: T; value: number }[] = [];
  const missing: T[] = [];
  for (const row of rows) {
    const value = valueOf(row, sort.key);
    if (typeof value === "number" && Number.isFinite(value)) valued.push({ row, value });
    else missing.push(row);
  }
  valued.sort((a, b) => sign * (a.value - b.value));
  return [...valued.map((v) => v.row), ...missing];
}

/** The accessible name and tooltip of a sort button. */
export function sortButtonTitle(label: string, sort: DirectorySort, key: DirectorySortKey): string {
  const state =
    sort?.key !== key
      ? "click for highest first"
      : sort.direction === "desc"
        ? "highest first, click for lowest first"
        : "lowest first, click for the list order";
  return `Sort by ${label}, ${state}`;
}

// The entries of the "Add node" popover: the catalog's offered kinds matching a search, by
// category in catalog order, ungrouped entries first, then one block per group, each by label.
import type { CanvasCatalog, CategorySpec, KindEntry } from "./catalogView";

export interface LibraryBlock {
  group: string | null;
  entries: KindEntry[];
}

export interface LibrarySection {
  category: CategorySpec;
  blocks: LibraryBlock[];
}

const collator = new Intl.Collator(undefined, { sensitivity: "base", numeric: true });

/** The kinds the library offers, in catalog order. */
export function libraryKinds(catalog: CanvasCatalog): KindEntry[] {
  return catalog.nodes.filter((n) => !n.hiddenFromLibrary);
}

export function matchesSearch(entry: KindEntry, search: string): boolean {
  return `${entry.label} ${entry.description}`.toLowerCase().includes(search.toLowerCase());
}

function blocksOf(entries: KindEntry[], catalogGroups: readonly string[], compare: (a: string, b: string) => number): LibraryBlock[] {
  const order = [...catalogGroups];
  for (const e of entries) if (e.group !== null && !order.includes(e.group)) order.push(e.group);
  const byLabel = (list: KindEntry[]) => [...list].sort((a, b) => compare(a.label, b.label));
  const blocks: LibraryBlock[] = [{ group: null, entries: byLabel(entries.filter((e) => e.group === null)) }];
  for (const group of order) blocks.push({ group, entries: byLabel(entries.filter((e) => e.group === group)) });
  return blocks.filter((b) => b.entries.length > 0);
}

/** The popover's sections for a search text; empty when nothing matches. */
export function librarySections(
  catalog: CanvasCatalog,
  search: string,
  compare: (a: string, b: string) => number = collator.compare,
): LibrarySection[] {
  const matching = libraryKinds(catalog).filter((e) => matchesSearch(e, search));
  return catalog.categories
    .map((category) => ({ category, blocks: blocksOf(matching.filter((e) => e.category === category.id), catalog.groups, compare) }))
    .filter((s) => s.blocks.length > 0);
}

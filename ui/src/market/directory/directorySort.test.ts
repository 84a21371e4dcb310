import { createElement } from "react";
import { renderToStaticMarkup } from "react-dom/server";
import { beforeEach, describe, expect, it } from "vitest";
import { installBrokenStorage, installMemoryStorage } from "../../testing/memoryStorage";
import { DirectorySortHeader } from "./DirectorySortHeader";
import { nextDirectorySort, readDirectorySort, saveDirectorySort, sortRows, type DirectorySort } from "./directorySort";

const KEY = "velmar.market.pairs.sort.v1";
let storage: Map<string, string>;
beforeEach(() => {
  storage = installMemoryStorage();
});

describe("directory sort", () => {
  it("cycles a key through descending, ascending and the list order, storing each step", () => {
    const seen: (string | null)[] = [];
    let sort: DirectorySort = null;
    for (let i = 0; i < 3; i++) {
      sort = nextDirectorySort(sort, "change");
      saveDirectorySort(KEY, sort);
      seen.push(storage.get(KEY) ?? null);
    }
    expect(seen).toEqual(['{"key":"change","direction":"desc"}', '{"key":"change","direction":"asc"}', null]);
    expect(nextDirectorySort({ key: "change", direction: "asc" }, "last")).toEqual({ key: "last", direction: "desc" });
  });

  it.each([
    ['{"key":"last","direction":"asc"}', { key: "last", direction: "asc" }],
    ['{"key":"volume","direction":"desc"}', null],
    ['{"key":"last","direction":"up"}', null],
    ['["last","desc"]', null],
    ["not json", null],
  ])("reads %s as %o", (text, sort) => {
    storage.set(KEY, text);
    expect(readDirectorySort(KEY)).toEqual(sort);
  });

  it("reads and writes nothing when storage fails", () => {
    installBrokenStorage();
    expect(readDirectorySort(KEY)).toBeNull();
    expect(() => saveDirectorySort(KEY, null)).not.toThrow();
    expect(() => saveDirectorySort(KEY, { key: "last", direction: "desc" })).not.toThrow();
  });

  const rows = [
    { id: "a", change: 2 },
    { id: "b", change: null },
    { id: "c", change: -1 },
    { id: "d", change: 2 },
    { id: "e", change: Number.NaN },
    { id: "f", change: 5 },
  ];
  const order = (sort: DirectorySort) => sortRows(rows, sort, (r) => r.change).map((r) => r.id).join("");

  it.each([
    [null, "abcdef"],
    [{ key: "change", direction: "desc" }, "fadcbe"],
    [{ key: "change", direction: "asc" }, "cadfbe"],
  ] as const)("sorts by %o as %s, missing values last in list order", (sort, ids) => {
    expect(order(sort)).toBe(ids);
  });

  it("returns a new list", () => {
    expect(sortRows(rows, null, (r) => r.change)).not.toBe(rows);
  });
});

describe("directory sort header", () => {
  const render = (sort: DirectorySort) =>
    renderToStaticMarkup(
      createElement(DirectorySortHeader, { name: "Pair", lastLabel: "Last", changeLabel: "24h", sort, onToggle: () => {}, className: "pairs-head" }),
    );
  const buttons = (html: string) => [...html.matchAll(/<button[^>]*class="([^"]*)"[^>]*aria-label="([^"]*)"/g)].map((m) => [m[1], m[2]]);

  it("names each button by its state", () => {
    expect(buttons(render({ key: "change", direction: "desc" }))).toEqual([
      ["directory-sort-button", "Sort by Last, click for highest first"],
      ["directory-sort-button is-desc", "Sort by 24h, highest first, click for lowest first"],
    ]);
    expect(buttons(render({ key: "last", direction: "asc" }))[0]).toEqual(["directory-sort-button is-asc", "Sort by Last, lowest first, click for the list order"]);
  });

  it("shows the first column's name and the extra class", () => {
    const html = render(null);
    expect(html).toMatch(/^<div class="directory-sort-header pairs-head"><span class="directory-sort-name">Pair<\/span>/);
    expect(html).toContain('title="Sort by 24h, click for highest first"');
  });
});

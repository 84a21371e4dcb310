import { describe, expect, it } from "vitest";
import { defaultPairsBoard } from "../catalog/blockCatalog";
import { boardFit } from "./boardFit";
import type { BlockNode, Leaf } from "./blockBoard";

const options = { minLeafWidth: 112, divider: 8 };
const block = (id: string): BlockNode => ({ type: "block", id });
const row = (a: BlockNode, b: BlockNode, ratio = 0.5): BlockNode => ({ type: "split", direction: "row", ratio, a, b });
const col = (a: BlockNode, b: BlockNode, ratio = 0.5): BlockNode => ({ type: "split", direction: "column", ratio, a, b });
const fixed = (needs: Record<string, number>) => (leaf: Leaf) => needs[leaf.id] ?? 0;

describe("fitting a board to its leaves", () => {
  it("adds the heights of stacked sides and dividers, and takes the taller of two sides by side", () => {
    const root = col(row(block("a"), block("b")), block("c"), 0.7);
    const fit = boardFit(root, 600, fixed({ a: 100, b: 140, c: 50 }), options);
    expect(fit.stacked.size).toBe(0);
    expect([fit.heights.get("a"), fit.heights.get("b"), fit.heights.get("")]).toEqual([140, 50, 140 + 8 + 50]);
    expect([fit.widths.get("a"), fit.widths.get("b"), fit.widths.get("c")]).toEqual([296, 296, 600]);
  });

  it("stacks a row whose side would be too narrow, with every row under it, at the full width", () => {
    const root = col(block("top"), row(block("a"), row(block("b"), block("c")), 1 / 3));
    const wide = boardFit(root, 400, fixed({ top: 20, a: 30, b: 30, c: 30 }), options);
    expect(wide.stacked.size).toBe(0);
    const narrow = boardFit(root, 300, fixed({ top: 20, a: 30, b: 30, c: 30 }), options);
    expect([...narrow.stacked].sort()).toEqual(["b", "bb"]);
    expect([narrow.widths.get("a"), narrow.widths.get("b"), narrow.widths.get("c")]).toEqual([300, 300, 300]);
    expect(narrow.heights.get("")).toBe(20 + 8 + (30 + 8 + 30 + 8 + 30));
  });

  it("passes each leaf the width it is drawn at", () => {
    const seen: [string, number][] = [];
    boardFit(row(block("a"), block("b"), 0.25), 808, (leaf, width) => (seen.push([leaf.id, width]), 10), options);
    expect(seen).toEqual([
      ["a", 200],
      ["b", 600],
    ]);
  });

  it("keeps the default pairs board side by side at 790 px and stacks its rows at 300 px", () => {
    const { root } = defaultPairsBoard("BTCUSDT", "1d");
    expect(boardFit(root, 790, () => 100, options).stacked.size).toBe(0);
    const narrow = boardFit(root, 300, () => 100, options);
    expect(narrow.stacked.has("ba")).toBe(true);
    expect([...narrow.widths.values()].every((w) => w === 300)).toBe(true);
  });
});

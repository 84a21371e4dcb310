import { describe, expect, it } from "vitest";
import { defaultPairsBoard, pairsSpec, worldSpec } from "../catalog/blockCatalog";
import {
  activeChart,
  addBlock,
  charts,
  chartsPlace,
  closeLeaf,
  dropItem,
  evenChain,
  leaves,
  moveCharts,
  moveLeaf,
  movePrice,
  newChart,
  nextChartId,
  pricePlace,
  readBoard,
  setRatio,
  showItem,
  toggleBlock,
  type BlockBoard,
  type BlockNode,
} from "./blockBoard";

const chart = (id: string, item: string | null = null, interval?: string): BlockNode =>
  interval === undefined ? { type: "chart", id, item } : { type: "chart", id, item, interval };
const block = (id: string): BlockNode => ({ type: "block", id });
const row = (a: BlockNode, b: BlockNode, ratio = 0.5): BlockNode => ({ type: "split", direction: "row", ratio, a, b });
const col = (a: BlockNode, b: BlockNode, ratio = 0.5): BlockNode => ({ type: "split", direction: "column", ratio, a, b });
const ids = (board: BlockBoard | null) => (board ? leaves(board.root).map((l) => l.id) : null);

/** A board of n charts in a row, c1 … cn, all showing a pair. */
function chartsRow(n: number): BlockBoard {
  return { root: evenChain("row", Array.from({ length: n }, (_, i) => chart(`c${i + 1}`, `PAIR${i + 1}USDT`, "1d"))), active: "c1" };
}

describe("block board operations", () => {
  it("drops an item in the centre, or as a new chart on an edge with the target's interval", () => {
    const board = chartsRow(1);
    expect(dropItem(board, "c1", "center", "ETHUSDT")).toEqual({ root: chart("c1", "ETHUSDT", "1d"), active: "c1" });
    expect(dropItem(board, "c1", "left", "ETHUSDT")).toEqual({
      root: row(chart("c2", "ETHUSDT", "1d"), chart("c1", "PAIR1USDT", "1d")),
      active: "c2",
    });
    expect(dropItem(board, "c1", "bottom", "ETHUSDT")?.root).toEqual(col(chart("c1", "PAIR1USDT", "1d"), chart("c2", "ETHUSDT", "1d")));
    expect(dropItem({ root: row(chart("c1"), block("risk")), active: "c1" }, "risk", "center", "ETHUSDT")).toBeNull();
  });

  it("refuses a ninth chart and takes the lowest free id", () => {
    const full = chartsRow(8);
    expect(nextChartId(full)).toBeNull();
    expect(dropItem(full, "c3", "right", "ETHUSDT")).toBeNull();
    expect(newChart(full)).toBeNull();
    const gap = closeLeaf(closeLeaf(full, "c2")!, "c2");
    expect(nextChartId(gap!)).toBe("c2");
  });

  it("closes leaves: a shown chart empties, the only empty chart stays, the active one hands over to the first", () => {
    const one = chartsRow(1);
    const emptied = closeLeaf(one, "c1");
    expect(emptied).toEqual({ root: chart("c1", null, "1d"), active: "c1" });
    expect(closeLeaf(emptied!, "c1")).toBeNull();

    const three = { ...chartsRow(3), active: "c3" };
    const cleared = closeLeaf(three, "c3")!;
    const removed = closeLeaf(cleared, "c3")!;
    expect(ids(removed)).toEqual(["c1", "c2"]);
    expect(removed.active).toBe("c1");
    expect(closeLeaf(three, "nope")).toBeNull();
  });

  it("swaps blocks only through the centre and never moves the price block", () => {
    const board: BlockBoard = { root: col(block("quote"), row(chart("c1"), row(block("risk"), block("range")))), active: "c1" };
    expect(ids(moveLeaf(board, "risk", "range", "center"))).toEqual(["quote", "c1", "range", "risk"]);
    expect(moveLeaf(board, "risk", "range", "left")).toBeNull();
    expect(moveLeaf(board, "quote", "risk", "center")).toBeNull();
    expect(moveLeaf(board, "risk", "c1", "center")).toBeNull();
    expect(moveLeaf(board, "risk", "risk", "center")).toBeNull();
  });

  it("moves a chart to another chart's side", () => {
    const board = chartsRow(3);
    const moved = moveLeaf(board, "c1", "c3", "bottom")!;
    expect(moved.root).toEqual(row(chart("c2", "PAIR2USDT", "1d"), col(chart("c3", "PAIR3USDT", "1d"), chart("c1", "PAIR1USDT", "1d")), 0.5));
  });

  it("moves the price band between the top and the bottom", () => {
    const board = defaultPairsBoard("BTCUSDT", "1d");
    expect(pricePlace(board)).toBe("top");
    expect(movePrice(board, "top")).toBeNull();
    const low = movePrice(board, "bottom")!;
    expect(pricePlace(low)).toBe("bottom");
    expect(low.root).toMatchObject({ type: "split", direction: "column", ratio: 0.8, fit: "b", b: { type: "block", id: "quote" } });
    expect(movePrice(chartsRow(2), "top")).toBeNull();
  });

  it("finds where the charts sit beside the price band and moves them, keeping their share", () => {
    const board: BlockBoard = { root: col(block("quote"), row(row(chart("c1"), chart("c2")), block("risk"), 0.7)), active: "c1" };
    expect(chartsPlace(board)).toBe("left");
    const right = moveCharts(board, "right")!;
    expect(right.root).toEqual(col(block("quote"), row(block("risk"), row(chart("c1"), chart("c2")), 0.30000000000000004)));
    expect(chartsPlace(right)).toBe("right");
    const top = moveCharts(board, "top")!;
    expect(chartsPlace(top)).toBe("top");
    expect(moveCharts(board, "left")).toBeNull();
    // Charts on both sides of the split: no place.
    expect(chartsPlace({ root: row(chart("c1"), row(chart("c2"), block("risk"))), active: "c1" })).toBeNull();
  });

  it("sets a split's ratio by its path, clamped, dropping its fit", () => {
    const board = defaultPairsBoard("BTCUSDT", "1d");
    expect(setRatio(board, [], 0.01)?.root).toMatchObject({ ratio: 0.05 });
    expect(setRatio(board, [], 0.3)?.root).not.toHaveProperty("fit");
    expect(setRatio(board, ["b", "a"], 0.99)?.root).toMatchObject({ b: { a: { ratio: 0.95 } } });
    expect(setRatio(board, ["a"], 0.5)).toBeNull();
  });

  it("shows an item in a chart that has it, else in the active chart", () => {
    const board = chartsRow(3);
    expect(showItem(board, "PAIR2USDT")).toEqual({ root: board.root, active: "c2" });
    expect(showItem(board, "PAIR1USDT")).toBeNull();
    expect(activeChart(showItem(board, "ETHUSDT")!)).toEqual(chart("c1", "ETHUSDT", "1d"));
  });

  it("adds a new empty chart right of the active one at its interval", () => {
    const next = newChart({ ...chartsRow(2), active: "c1" })!;
    expect(next.active).toBe("c3");
    expect(ids(next)).toEqual(["c1", "c3", "c2"]);
    expect(charts(next)[1]).toEqual(chart("c3", null, "1d"));
  });

  it("adds blocks next to their catalogue neighbours", () => {
    const bare: BlockBoard = { root: chart("c1"), active: "c1" };
    const withRisk = addBlock(bare, pairsSpec, "risk")!;
    expect(withRisk.root).toEqual(row(chart("c1"), block("risk"), 0.74));
    // Range comes after risk in the catalogue: below it.
    expect(addBlock(withRisk, pairsSpec, "range")!.root).toEqual(row(chart("c1"), col(block("risk"), block("range")), 0.74));
    // Returns comes before risk and nothing earlier is present: above it.
    expect(addBlock(withRisk, pairsSpec, "returns")!.root).toEqual(row(chart("c1"), col(block("returns"), block("risk")), 0.74));
    expect(addBlock(withRisk, pairsSpec, "quote")!.root).toEqual({ ...col(block("quote"), withRisk.root, 0.2), fit: "a" });
    expect(addBlock(withRisk, pairsSpec, "risk")).toBeNull();
    expect(addBlock(withRisk, pairsSpec, "figures")).toBeNull();
    expect(ids(toggleBlock(withRisk, pairsSpec, "risk"))).toEqual(["c1"]);
  });

  it("chains leaves with equal shares", () => {
    const chain = evenChain("row", [block("a"), block("b"), block("c")]);
    expect(chain).toEqual(row(block("a"), row(block("b"), block("c"), 0.5), 1 / 3));
  });
});

describe("reading a stored board", () => {
  const text = (root: unknown, active = "c1") => JSON.stringify({ root, active });

  it("reads back what the store writes", () => {
    const board = defaultPairsBoard("ETHUSDT", "4h");
    expect(readBoard(JSON.stringify(board), pairsSpec)).toEqual(board);
  });

  it.each([
    ["not JSON", "{"],
    ["an array", "[]"],
    ["two c1 leaves", text(row(chart("c1"), chart("c1")))],
    ["a c9 chart", text(row(chart("c1"), chart("c9")))],
    ["a block outside the catalogue", text(row(chart("c1"), block("figures")))],
    ["no chart", text(block("risk"))],
    ["a bad pair", text(chart("c1", "btcusdt"))],
    ["a bad interval", text(chart("c1", "BTCUSDT", "2h"))],
    ["a bad direction", text({ type: "split", direction: "diagonal", ratio: 0.5, a: chart("c1"), b: block("risk") })],
    ["a text ratio", text({ type: "split", direction: "row", ratio: "0.5", a: chart("c1"), b: block("risk") })],
    ["a bad fit", text({ type: "split", direction: "row", ratio: 0.5, fit: "c", a: chart("c1"), b: block("risk") })],
  ])("refuses %s", (_, stored) => {
    expect(readBoard(stored, pairsSpec)).toBeNull();
  });

  it("reads a chain of every block and chart, and refuses a tree deeper than 24 levels without exhausting the stack", () => {
    const all = [...pairsSpec.blocks.map(block), ...Array.from({ length: 8 }, (_, i) => chart(`c${i + 1}`))];
    expect(leaves(readBoard(text(evenChain("row", all)), pairsSpec)!.root)).toHaveLength(18);

    const nested = (levels: number) => {
      const leaf = JSON.stringify(chart("c1"));
      const open = '{"type":"split","direction":"row","ratio":0.5,"b":' + JSON.stringify(block("risk")) + ',"a":';
      return `{"active":"c1","root":${open.repeat(levels - 1)}${leaf}${"}".repeat(levels - 1)}}`;
    };
    expect(readBoard(nested(2), pairsSpec)).not.toBeNull();
    // Side a is read first, so a deep tree stops at the depth rule before the repeated blocks are seen.
    expect(readBoard(nested(25), pairsSpec)).toBeNull();
    expect(readBoard(nested(200_000), pairsSpec)).toBeNull();
  });

  it("clamps ratios, picks the first chart when the active one is gone, and moves a stray price block to the top band", () => {
    const board = readBoard(text(row(chart("c2", "ETHUSDT"), row(block("quote"), chart("c1")), 7), "c5"), pairsSpec)!;
    expect(board.active).toBe("c2");
    expect(pricePlace(board)).toBe("top");
    expect(board.root).toMatchObject({ ratio: 0.2, fit: "a", b: { ratio: 0.95 } });
  });

  it("refuses a World chart with an interval", () => {
    expect(readBoard(text(chart("c1", "Fed funds rate")), worldSpec)).not.toBeNull();
    expect(readBoard(text(chart("c1", "Fed funds rate", "1d")), worldSpec)).toBeNull();
    expect(readBoard(text(chart("c1", "a\u0001b")), worldSpec)).toBeNull();
  });
});

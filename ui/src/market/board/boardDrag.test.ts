import { describe, expect, it } from "vitest";
import { defaultPairsBoard } from "../catalog/blockCatalog";
import { evenChain, leaves, pricePlace, type BlockBoard } from "./blockBoard";
import { bandSize, dividerKey, dividerShare, dropZone, proposeLeafDrop, proposePriceDrop } from "./boardDrag";

const rect = { left: 100, top: 100, width: 200, height: 100 };

describe("drop zones", () => {
  it.each([
    [200, 150, "center"],
    [148, 150, "center"],
    [147, 150, "left"],
    [290, 150, "right"],
    [200, 110, "top"],
    [200, 195, "bottom"],
    [105, 195, "left"],
  ])("a chart hit at (%d, %d) is %s", (x, y, zone) => {
    expect(dropZone(rect, x, y, "chart")).toBe(zone);
  });

  it("a block is always hit in its centre", () => {
    expect(dropZone(rect, 101, 101, "block")).toBe("center");
  });
});

describe("drop proposals", () => {
  const full: BlockBoard = {
    root: evenChain("row", Array.from({ length: 8 }, (_, i) => ({ type: "chart" as const, id: `c${i + 1}`, item: `PAIR${i}USDT` }))),
    active: "c1",
  };

  it("replaces the chart's pair on an edge drop when eight charts exist", () => {
    const proposal = proposeLeafDrop(full, { kind: "item", item: "ETHUSDT" }, "c4", "left");
    expect(proposal?.zone).toBe("center");
    expect(leaves(proposal!.board.root)[3]).toMatchObject({ id: "c4", item: "ETHUSDT" });
    expect(proposal?.board.active).toBe("c4");
  });

  it("swaps blocks in the centre and proposes nothing on their edges", () => {
    const board = defaultPairsBoard("BTCUSDT", "1d");
    expect(proposeLeafDrop(board, { kind: "block", id: "risk" }, "range", "center")?.zone).toBe("center");
    expect(proposeLeafDrop(board, { kind: "block", id: "risk" }, "range", "left")).toBeNull();
    expect(proposeLeafDrop(board, { kind: "dock" }, "c1", "center")).toBeNull();
  });

  it("moves the price band to the half under the pointer", () => {
    const board = defaultPairsBoard("BTCUSDT", "1d");
    expect(proposePriceDrop(board, rect, 120)).toBeNull();
    const low = proposePriceDrop(board, rect, 160);
    expect(low?.side).toBe("bottom");
    expect(pricePlace(low!.board)).toBe("bottom");
  });

  it.each([
    ["top", 600, 30, 48],
    ["bottom", 600, 120, 120],
    ["top", 90, null, 30],
    ["bottom", 600, null, 64],
    ["left", 600, 30, 120],
  ] as const)("a %s band over a %d px board with a %s px price block is %d px", (side, height, price, size) => {
    expect(bandSize(side, height, price)).toBe(size);
  });
});

describe("dividers", () => {
  it("keeps each side of a 100 px split within 0.45..0.55", () => {
    expect(dividerShare(10, 100)).toBe(0.45);
    expect(dividerShare(50, 100)).toBe(0.5);
    expect(dividerShare(90, 100)).toBe(0.55);
  });

  it("keeps 72 px on each side of a long split", () => {
    expect(dividerShare(10, 720)).toBeCloseTo(0.1, 12);
    expect(dividerShare(700, 720)).toBeCloseTo(0.9, 12);
  });

  it("moves by 0.03 along the split and ignores arrows across it", () => {
    expect(dividerKey("ArrowRight", "row", 0.5)).toBeCloseTo(0.53, 12);
    expect(dividerKey("ArrowUp", "column", 0.5)).toBeCloseTo(0.47, 12);
    expect(dividerKey("ArrowUp", "row", 0.5)).toBeNull();
    expect(dividerKey("ArrowLeft", "column", 0.5)).toBeNull();
  });
});

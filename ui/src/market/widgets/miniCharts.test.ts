import { describe, expect, it } from "vitest";
import { columnGeometry, ringSlices } from "./miniCharts";

describe("ring slices", () => {
  it("keeps the slices above 0, each with its share, length and start", () => {
    const slices = ringSlices(
      [
        { tone: "up", label: "Up", value: 3 },
        { tone: "down", label: "Down", value: 1 },
        { tone: "flat", label: "Unchanged", value: 0 },
        { tone: "flat", label: "Broken", value: Number.NaN },
      ],
      100,
    );
    expect(slices.map((s) => [s.label, s.share, s.length, s.start])).toEqual([
      ["Up", 0.75, 75, 0],
      ["Down", 0.25, 25, 75],
    ]);
  });

  it("gives no slice for a ring of zeros", () => {
    expect(ringSlices([{ tone: "up", label: "Up", value: 0 }], 100)).toEqual([]);
  });
});

describe("column geometry", () => {
  it("puts the zero line between the highest and lowest values", () => {
    const { zero, bars } = columnGeometry([2, -1]);
    expect(zero).toBeCloseTo(66.667, 3);
    expect(bars[0]).toMatchObject({ left: 4.5, width: 41, height: (2 / 3) * 100, top: 0 });
    expect(bars[1].top).toBeCloseTo(66.667, 3);
    expect(bars[1].height).toBeCloseTo(33.333, 3);
    expect(bars[1].left).toBeCloseTo(54.5, 9);
  });

  it.each([
    ["all zero", [0, 0], 0],
    ["all positive", [1, 3], 100],
    ["all negative", [-1, -4], 0],
    ["non-finite as zero", [Number.NaN, 2], 100],
  ])("%s", (_, values, zero) => {
    const g = columnGeometry(values);
    expect(g.zero).toBe(zero);
    expect(g.bars.every((b) => b.top >= 0 && b.top + b.height <= 100.0000001)).toBe(true);
  });

  it("gives no bars and a full slot for no values", () => {
    expect(columnGeometry([])).toEqual({ zero: 0, bars: [] });
  });
});

import { describe, expect, it } from "vitest";
import { backtestRun } from "../testdata/reportFixtures";
import {
  chartLayout,
  chartValue,
  dateLabelPositions,
  fractionalIndex,
  gridValues,
  periodAt,
  periodLines,
  periodStarts,
  rangeText,
  reducePoints,
  valueRange,
  xAt,
} from "./equityGeometry";

const HOUR = 3_600_000;
const at = (iso: string) => Date.parse(`${iso}Z`);

describe("point reduction", () => {
  it("draws a series of up to twice the plot width whole", () => {
    const equity = backtestRun().equity!;
    expect(reducePoints(equity, Math.ceil(equity.length / 2))).toHaveLength(equity.length);
  });

  it("keeps each bucket's lowest and highest point in index order, and the last point", () => {
    const equity = backtestRun().equity!;
    const buckets = 100;
    const kept = reducePoints(equity, buckets);
    expect(kept.length).toBeLessThanOrEqual(2 * buckets + 1);
    expect(kept).toEqual([...kept].sort((a, b) => a - b));
    expect(kept.at(-1)).toBe(equity.length - 1);
    const values = equity as number[];
    const lowest = values.indexOf(Math.min(...values));
    const highest = values.indexOf(Math.max(...values));
    expect(kept).toEqual(expect.arrayContaining([lowest, highest]));
  });

  it("keeps the deepest drawdown when the band reduces the negated drawdown", () => {
    const drawdown = backtestRun().analysis!.drawdownPct! as number[];
    const kept = reducePoints(drawdown.map((v) => -v), 50);
    expect(kept).toContain(drawdown.indexOf(Math.max(...drawdown)));
  });

  it("gives one point for a bucket whose lowest and highest coincide", () => {
    expect(reducePoints([5, 5, 5, 5, 5, 5], 2)).toEqual([0, 3, 5]);
    expect(reducePoints([1, null, 3, 2, 9, 0], 2)).toEqual([0, 2, 4, 5]);
  });
});

describe("the candle axis", () => {
  const times = [0, 10, 20, 40];
  it.each<[number, number]>([
    [-5, 0],
    [0, 0],
    [5, 0.5],
    [10, 1],
    [30, 2.5],
    [40, 3],
    [99, 3],
  ])("places the moment %s at position %s", (t, position) => {
    expect(fractionalIndex(times, t)).toBe(position);
  });

  it("places a one-candle chart's point in the middle, with one date label", () => {
    expect(xAt(0, 1, 818)).toBe(8 + 409);
    expect(dateLabelPositions(1)).toEqual([0]);
    expect(dateLabelPositions(0)).toEqual([]);
    expect(dateLabelPositions(3)).toEqual([0, 1, 2]);
    expect(dateLabelPositions(1001, 818)).toEqual([0, 200, 400, 600, 800, 1000]);
    expect(dateLabelPositions(1001, 318)).toEqual([0, 500, 1000]);
  });

  it("lays out 900 px before it is measured and never less than 320", () => {
    expect(chartLayout(null, true)).toMatchObject({ width: 900, plotWidth: 818, height: 10 + 230 + 92 + 22 });
    expect(chartLayout(200, false)).toMatchObject({ width: 320, plotWidth: 238, height: 262 });
  });
});

describe("the value scale", () => {
  it("pads the range by 6 %, a flat line by 2 % of its value, a flat zero by 1", () => {
    expect(valueRange([[100, 200], [150, null]])).toEqual({ lo: 94, hi: 206 });
    expect(valueRange([[50, 50]])).toEqual({ lo: 49, hi: 51 });
    expect(valueRange([[0, 0]])).toEqual({ lo: -1, hi: 1 });
    expect(valueRange([[null]])).toBeNull();
  });

  it.each<[number, number, number[]]>([
    [94, 206, [100, 150, 200]],
    [9_412, 10_588, [9_500, 10_000, 10_500]],
    [-1, 1, [-1, -0.5, 0, 0.5, 1]],
    [0.0012, 0.0051, [0.002, 0.003, 0.004, 0.005]],
  ])("puts round values between %s and %s", (lo, hi, values) => {
    expect(gridValues(lo, hi).map((v) => Number(v.toPrecision(12)))).toEqual(values);
  });

  it.each<[number, string]>([
    [999.456, "999.46"],
    [1000.5, "1,001"],
    [-12345.6, "-12,346"],
    [0.123456, "0.12"],
  ])("writes %s as %s", (v, text) => {
    expect(chartValue(v)).toBe(text);
  });
});

describe("higher-timeframe periods", () => {
  const hourly = (from: string, count: number) => Array.from({ length: count }, (_, i) => at(from) + i * HOUR);

  it("start at the first multiple at or after the first candle", () => {
    const times = hourly("2024-03-01T01:00", 10);
    expect(periodStarts(times, 4 * 3600, 800)).toEqual([at("2024-03-01T04:00"), at("2024-03-01T08:00")]);
  });

  it("are skipped when there would be more than min(240, D / 6)", () => {
    const times = hourly("2024-03-01T00:00", 1000);
    expect(periodStarts(times, 4 * 3600, 2000)).toEqual([]);
    expect(periodStarts(times.slice(0, 960), 4 * 3600, 2000)).toHaveLength(240);
    expect(periodStarts(times, 4 * 3600, 600)).toEqual([]);
    expect(periodStarts(times, 86_400, 600)).toHaveLength(42);
  });

  it("tell which 4h candle is in use and which is forming at each close", () => {
    const first = at("2024-03-01T00:00");
    const p = 4 * 3600;
    expect(periodAt(at("2024-03-01T05:00"), 3600, first, p)).toEqual({
      inUse: [at("2024-03-01T00:00"), at("2024-03-01T04:00")],
      forming: [at("2024-03-01T04:00"), at("2024-03-01T08:00")],
      partial: false,
      close: at("2024-03-01T06:00"),
    });
    expect(periodAt(at("2024-03-01T02:00"), 3600, first, p)).toMatchObject({ inUse: null, partial: false });
    expect(periodAt(at("2024-03-01T07:00"), 3600, first, p)).toMatchObject({ forming: null, inUse: [at("2024-03-01T04:00"), at("2024-03-01T08:00")] });
    expect(periodAt(at("2024-03-01T02:00"), 3600, at("2024-03-01T01:00"), p)).toMatchObject({ inUse: null, partial: true });
  });

  it("write their ranges and the tooltip block", () => {
    expect(rangeText([at("2024-03-01T04:00"), at("2024-03-01T08:00")])).toBe("1 Mar 04:00 \u2192 08:00");
    expect(rangeText([at("2024-03-01T20:00"), at("2024-03-02T00:00")])).toBe("1 Mar 20:00 \u2192 2 Mar 00:00");
    expect(rangeText([at("2024-03-01T00:00"), at("2024-03-02T00:00")])).toBe("1 Mar 00:00 \u2192 2 Mar 00:00");
    const first = at("2024-03-01T00:00");
    expect(periodLines("4h", periodAt(at("2024-03-01T05:00"), 3600, first, 4 * 3600))).toEqual([
      "4h candles",
      "In use 1 Mar 00:00 \u2192 04:00",
      "Closed 1 Mar 04:00, used from that close",
      "Forming 1 Mar 04:00 \u2192 08:00",
      "Not used until it closes, in 2h",
    ]);
    expect(periodLines("1d", periodAt(at("2024-03-01T02:00"), 3600, at("2024-03-01T01:00"), 86_400))).toEqual([
      "1d candles",
      "In use None closed yet",
      "Partial, left out 1 Mar 00:00 \u2192 2 Mar 00:00",
    ]);
  });
});

import { describe, expect, it } from "vitest";
import {
  axisZoneAt,
  clampView,
  durationText,
  fullView,
  lastAtOrBefore,
  measureBetween,
  nearestIndex,
  panView,
  percentChange,
  showsAll,
  stretchFactor,
  valueScale,
  visibleRange,
  zoomByTimeDrag,
  zoomStep,
  zoomView,
} from "./chartViewport";

const MINUS = "\u2212";

describe("chart view", () => {
  it.each([
    [fullView, 500, { span: 500, offset: 0 }],
    [fullView, 6, { span: 6, offset: 0 }],
    [{ span: 3, offset: 0 }, 6, { span: 6, offset: 0 }],
    [{ span: 3, offset: 0 }, 500, { span: 10, offset: 0 }],
    [{ span: 120.4, offset: 1000 }, 500, { span: 120, offset: 380 }],
    [{ span: 50, offset: -7 }, 500, { span: 50, offset: 0 }],
    [{ span: Number.NaN, offset: Number.NaN }, 40, { span: 40, offset: 0 }],
    [{ span: 50, offset: 10 }, 0, { span: 0, offset: 0 }],
  ])("clampView(%o, %i) is %o", (view, n, clamped) => {
    expect(clampView(view, n)).toEqual(clamped);
  });

  it("counts the visible range from the newest candle", () => {
    expect(visibleRange({ span: 100, offset: 20 }, 500)).toEqual([380, 480]);
    expect(visibleRange(fullView, 0)).toEqual([0, 0]);
    expect(showsAll(fullView, 500)).toBe(true);
    expect(showsAll({ span: 499, offset: 0 }, 500)).toBe(false);
  });

  it("zooms about the anchor so the candle under it stays in place", () => {
    expect(zoomView(fullView, 500, 1 / zoomStep, 1)).toEqual({ span: 400, offset: 0 });
    // Left edge: the first visible candle stays first.
    const left = zoomView({ span: 200, offset: 100 }, 500, 1 / zoomStep, 0);
    expect(visibleRange(left, 500)[0]).toBe(200);
    expect(left.span).toBe(160);
    // Middle: the centre candle stays at the centre.
    const mid = zoomView({ span: 200, offset: 100 }, 500, 0.5, 0.5);
    expect(visibleRange(mid, 500)).toEqual([250, 350]);
    // Anchors outside 0..1 are clamped; zooming out stops at everything.
    expect(zoomView({ span: 200, offset: 100 }, 500, 1 / zoomStep, 7)).toEqual(zoomView({ span: 200, offset: 100 }, 500, 1 / zoomStep, 1));
    expect(zoomView({ span: 400, offset: 50 }, 500, 10, 0.5)).toEqual({ span: 500, offset: 0 });
    expect(zoomView(fullView, 6, 0.1, 1)).toEqual({ span: 6, offset: 0 });
  });

  it("pans towards older candles and stops at either end", () => {
    expect(panView({ span: 100, offset: 0 }, 500, 30)).toEqual({ span: 100, offset: 30 });
    expect(panView({ span: 100, offset: 10 }, 500, -30)).toEqual({ span: 100, offset: 0 });
    expect(panView({ span: 100, offset: 0 }, 500, 1000)).toEqual({ span: 100, offset: 400 });
    // A stored view past the oldest candle pans from where it is shown.
    expect(panView({ span: 100, offset: 5000 }, 500, -10)).toEqual({ span: 100, offset: 390 });
  });

  it("stretches and drag-zooms exponentially within limits", () => {
    expect(stretchFactor(1, 200)).toBeCloseTo(Math.E);
    expect(stretchFactor(1, -10_000)).toBe(0.05);
    expect(stretchFactor(10, 10_000)).toBe(20);
    expect(zoomByTimeDrag(fullView, 500, 200 * Math.log(1.25))).toEqual({ span: 400, offset: 0 });
    expect(zoomByTimeDrag({ span: 400, offset: 0 }, 500, -10_000)).toEqual({ span: 500, offset: 0 });
  });
});

describe("value scale", () => {
  it.each([
    ["flat series", 50, 50, null, [48, 52]],
    ["flat series at zero", 0, 0, null, [-0.04, 0.04]],
    ["a range", 100, 200, null, [96, 204]],
    ["bounds ignore the margin", 12, 80, [0, 100] as [number, number], [0, 100]],
  ])("linear limits of %s", (_name, low, high, bounds, [min, max]) => {
    const scale = valueScale("linear", low, high, 0, 100, 0.04, bounds);
    expect(scale.min).toBeCloseTo(min, 12);
    expect(scale.max).toBeCloseTo(max, 12);
    expect(scale.y(scale.max)).toBeCloseTo(0, 12);
    expect(scale.y(scale.min)).toBeCloseTo(100, 12);
  });

  it("maps linearly both ways and spreads levels over the range", () => {
    const scale = valueScale("percent", 0, 100, 10, 210, 0, null);
    expect(scale.y(25)).toBe(160);
    expect(scale.value(160)).toBe(25);
    expect(scale.levels(4)).toEqual([87.5, 62.5, 37.5, 12.5]);
    expect(scale.levels(0)).toEqual([]);
  });

  it("stretches about the centre", () => {
    const wide = valueScale("linear", 0, 100, 0, 100, 0, [0, 100], 2);
    expect([wide.min, wide.max]).toEqual([-50, 150]);
    const narrow = valueScale("linear", 0, 100, 0, 100, 0, null, 0.5);
    expect([narrow.min, narrow.max]).toEqual([25, 75]);
  });

  it("maps logarithmically with a positive low and no bounds", () => {
    const scale = valueScale("log", 10, 1000, 0, 200, 0, null);
    expect(scale.min).toBeCloseTo(10, 9);
    expect(scale.max).toBeCloseTo(1000, 9);
    expect(scale.y(100)).toBeCloseTo(100, 9);
    expect(scale.value(50)).toBeCloseTo(10 ** 2.5, 9);
    expect(scale.levels(2).map((v) => Math.round(v))).toEqual([316, 32]);
    // A flat positive series widens by |ln high|.
    const flat = valueScale("log", Math.E, Math.E, 0, 100, 0.5, null);
    expect(Math.log(flat.min)).toBeCloseTo(0.5, 12);
    expect(Math.log(flat.max)).toBeCloseTo(1.5, 12);
  });

  it("falls back to linear for a low of 0 or less, and for given bounds", () => {
    expect(valueScale("log", 0, 100, 0, 100, 0, null).y(50)).toBe(50);
    expect(valueScale("log", -5, 5, 0, 100, 0, null).y(0)).toBe(50);
    expect(valueScale("log", 10, 90, 0, 100, 0, [0, 100]).y(50)).toBe(50);
  });

  it("stays finite on a flat range without margin and on a zero-height plot", () => {
    const scale = valueScale("linear", 5, 5, 40, 40, 0, null);
    expect(Number.isFinite(scale.y(5))).toBe(true);
    expect(Number.isFinite(scale.value(40))).toBe(true);
  });
});

describe("measurements and durations", () => {
  it("measures between two points", () => {
    const m = measureBetween({ index: 10, value: 200, time: 1_000 }, { index: 4, value: 150, time: 61_000 });
    expect(m).toEqual({ change: -50, percent: -25, points: -6, ms: 60_000 });
    expect(percentChange(0, 5)).toBeNull();
    expect(percentChange(Number.NaN, 5)).toBeNull();
  });

  it.each([
    [90 * 60_000, "1h 30m"],
    [60 * 60_000, "1h"],
    [(1440 + 5) * 60_000, "1d"],
    [(2 * 1440 + 3 * 60 + 4) * 60_000, "2d 3h"],
    [400 * 86_400_000, "1y 35d"],
    [525_600 * 60_000, "1y"],
    [-3_600_000, `${MINUS}1h`],
    [30_000, "1m"],
    [29_000, "0m"],
    [-29_000, "0m"],
    [0, "0m"],
    [Number.NaN, "—"],
  ])("durationText(%d) is %s", (ms, text) => {
    expect(durationText(ms)).toBe(text);
  });
});

describe("sorted time searches", () => {
  const times = [10, 20, 30, 40];

  it.each([
    [[10, 20], 15, 0],
    [[10, 20], 16, 1],
    [[10, 20], 14, 0],
    [times, -100, 0],
    [times, 100, 3],
    [times, 30, 2],
    [[], 5, 0],
  ])("nearestIndex(%o, %d) is %d", (list, t, index) => {
    expect(nearestIndex(list, t)).toBe(index);
  });

  it.each([
    [9, -1],
    [10, 0],
    [39, 2],
    [40, 3],
    [1000, 3],
  ])("lastAtOrBefore(times, %d) is %d", (t, index) => {
    expect(lastAtOrBefore(times, t)).toBe(index);
  });
});

describe("axis zones", () => {
  const plot = { left: 10, right: 400, top: 14, valueBottom: 200, plotBottom: 260 };
  it.each([
    [410, 100, "value"],
    [410, 230, null],
    [200, 270, "time"],
    [405, 270, null],
    [200, 100, null],
  ])("(%d, %d) lies in %s", (x, y, zone) => {
    expect(axisZoneAt(plot, x, y)).toBe(zone);
  });
});

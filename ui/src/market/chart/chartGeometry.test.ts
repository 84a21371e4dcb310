import { describe, expect, it } from "vitest";
import type { LiveCandle } from "../marketTypes";
import { candlePaths, chartGeometry, gridLevels } from "./chartGeometry";

const candle = (open: number, close: number, high = Math.max(open, close), low = Math.min(open, close), quoteVolume = 10): LiveCandle => ({
  openTime: 0,
  open,
  high,
  low,
  close,
  volume: 1,
  quoteVolume,
  changePct: 0,
});
const flat = (n: number) => Array.from({ length: n }, (_, i) => candle(100 + i, 101 + i));

describe("chart geometry", () => {
  it.each([
    [300, 800, (734 - 6) / 300, ((734 - 6) / 300) * 0.66],
    [20, 800, (734 - 6) / 20, 14],
    [2000, 800, (734 - 6) / 2000, 1],
  ])("%i candles at %i px: step %f, body %f", (n, width, step, body) => {
    const g = chartGeometry(flat(n), width, 400)!;
    expect(g.step).toBeCloseTo(step, 12);
    expect(g.body).toBeCloseTo(body, 12);
    expect(g.x(0)).toBeCloseTo(6 + step / 2, 12);
    expect(g.at(6 + step * 2.5)).toBe(2);
    expect(g.at(-50)).toBe(0);
    expect(g.at(5000)).toBe(n - 1);
  });

  it("has nothing to draw without candles or room", () => {
    expect(chartGeometry([], 800, 400)).toBeNull();
    expect(chartGeometry(flat(5), 105, 400)).toBeNull();
    expect(chartGeometry(flat(5), 800, 69)).toBeNull();
    expect(chartGeometry(flat(5), 106, 70)).not.toBeNull();
  });

  it("stacks the price area, the volume band and up to two lower panes", () => {
    const none = chartGeometry(flat(5), 800, 420)!;
    // Plot from 10 to 400: the volume band is the lower fifth above the plot bottom.
    expect([none.bottom, none.volumeBottom, none.volumeTop, none.priceBottom]).toEqual([400, 400, 322, 316]);
    const three = chartGeometry(flat(5), 800, 420, "linear", 3)!;
    // Two panes of 78 px each (a fifth of 390), each starting 6 px under its share.
    expect(three.panes).toEqual([
      { top: 250, bottom: 322 },
      { top: 328, bottom: 400 },
    ]);
    expect(three.volumeBottom).toBe(238);
    expect(three.volumeTop).toBeCloseTo(238 - 228 * 0.2, 12);
  });

  it("widens the price range by the compared values and by its margin", () => {
    const g = chartGeometry([candle(100, 110)], 800, 400, "linear", 0, [null, 90, -5, Number.NaN, 120])!;
    // 90 .. 120 widened by 4 % of 30 on each side.
    expect(g.min).toBeCloseTo(88.8, 10);
    expect(g.max).toBeCloseTo(121.2, 10);
    expect(gridLevels(g)).toHaveLength(5);
    expect(g.vy(10)).toBe(g.volumeTop);
    expect(chartGeometry([candle(1, 1, 1, 1, 0)], 800, 400)!.vy(0)).toBe(chartGeometry([candle(1, 1, 1, 1, 0)], 800, 400)!.volumeBottom);
  });
});

describe("candle paths", () => {
  const g = chartGeometry([candle(100, 110, 115, 95, 10), candle(110, 100, 112, 98, 5)], 112, 130)!;

  it("splits rising and falling candles and rounds to a tenth of a pixel", () => {
    const { up, down } = candlePaths([candle(100, 110, 115, 95, 10), candle(110, 100, 112, 98, 5)], g);
    expect(up.wicks).toMatch(/^M\d+(\.\d)? \d+(\.\d)?V\d+(\.\d)?$/);
    expect(up.bodies.startsWith("M")).toBe(true);
    expect(down.bodies.startsWith("M")).toBe(true);
    for (const path of [up.wicks, up.bodies, up.volume, down.wicks, down.bodies, down.volume])
      expect(path).not.toMatch(/\d\.\d\d/);
  });

  it("draws bars as open and close ticks and leaves out volume bars of no height", () => {
    const quiet = [candle(100, 110, 115, 95, 0)];
    const bars = candlePaths(quiet, chartGeometry(quiet, 800, 400)!, 1, "bars");
    expect(bars.up.bodies).toBe("");
    expect(bars.up.wicks.match(/M/g)).toHaveLength(3);
    expect(bars.up.volume).toBe("");
  });

  it("draws candles denser than pixels as one per pixel column, over their whole range", () => {
    const many = Array.from({ length: 2000 }, (_, i) => candle(100, 101, 102 + (i === 1 ? 50 : 0), 99 - (i === 2 ? 40 : 0)));
    const dense = chartGeometry(many, 800, 400)!;
    const { up } = candlePaths(many, dense);
    const columns = up.wicks.match(/M/g)!.length;
    expect(columns).toBeLessThanOrEqual(dense.right - dense.left + 1);
    expect(columns).toBeGreaterThan(dense.right - dense.left - 2);
    // The first column holds candles 0 to 2: its wick runs from the highest high to the lowest low.
    const [, top, bottom] = /^M[\d.]+ ([\d.]+)V([\d.]+)/.exec(up.wicks)!;
    expect(Number(top)).toBeCloseTo(dense.y(152), 0);
    expect(Number(bottom)).toBeCloseTo(dense.y(59), 0);
  });

  it("draws only the first count candles", () => {
    const both = [candle(100, 110), candle(100, 120)];
    const one = candlePaths(both, chartGeometry(both, 800, 400)!, 1);
    expect(one.up.wicks.match(/M/g)).toHaveLength(1);
  });
});

import { describe, expect, it, vi } from "vitest";
import { createCrosshairSync } from "./crosshairSync";
import { seriesChartGeometry, unitLabel, type ChartSeries } from "./seriesChartGeometry";

const series = (timestamps: number[], values: (number | null)[]): ChartSeries => ({
  unit: { kind: "price", currency: "USDT" },
  alignment: { timestamps },
  values,
});

describe("single-series chart geometry", () => {
  it("lays out the plot, places x by time and splits runs at unknown values", () => {
    const g = seriesChartGeometry(series([0, 10, 20, 30, 40, 50], [1, 2, null, 4, Number.NaN, 6]), 470, 330, null)!;
    expect([g.left, g.right, g.top, g.bottom]).toEqual([10, 400, 14, 300]);
    expect([g.first, g.last, g.low]).toEqual([0, 50, 1]);
    expect(g.x(0)).toBe(10);
    expect(g.x(25)).toBe(205);
    expect(g.x(50)).toBe(400);
    // The value scale widens by 8% of the range on each side.
    expect(g.min).toBeCloseTo(0.6, 12);
    expect(g.max).toBeCloseTo(6.4, 12);
    expect(g.segments.map((run) => run.map((p) => p.x))).toEqual([[10, 88], [244], [400]]);
    expect(g.segments[0][0].y).toBeCloseTo(g.y(1), 12);
  });

  it("keeps the plot usable in a tiny box and centres a single time", () => {
    const g = seriesChartGeometry(series([5, 5], [3, 3]), 20, 10, null)!;
    expect([g.right, g.bottom]).toEqual([30, 30]);
    expect(g.x(5)).toBe(20);
  });

  it("passes bounds, mode and stretch to the value scale", () => {
    const g = seriesChartGeometry(series([0, 1], [20, 80]), 400, 300, [0, 100], "log", 2)!;
    expect([g.min, g.max]).toEqual([-50, 150]);
    const log = seriesChartGeometry(series([0, 1], [10, 1000]), 400, 300, null, "log")!;
    expect(log.y(100)).toBeCloseTo((log.top + log.bottom) / 2, 9);
  });

  it("is null when no value is finite", () => {
    expect(seriesChartGeometry(series([0, 1], [null, Number.POSITIVE_INFINITY]), 400, 300, null)).toBeNull();
    expect(seriesChartGeometry(series([], []), 400, 300, null)).toBeNull();
  });

  it.each([
    [{ kind: "price", currency: "USDT" }, "USDT"],
    [{ kind: "measure", name: "bps" }, "bps"],
    [{ kind: "ratio" }, "ratio"],
    [undefined, ""],
  ])("labels the unit %o as %s", (unit, label) => {
    expect(unitLabel(unit)).toBe(label);
  });
});

describe("shared crosshair", () => {
  it("tells subscribers of changes only, and leaves only for its holder", () => {
    const sync = createCrosshairSync();
    const heard = vi.fn();
    const stop = sync.subscribe(heard);
    sync.set({ source: "a", time: 100 });
    sync.set({ source: "a", time: 100 });
    expect(heard).toHaveBeenCalledTimes(1);
    expect(sync.syncedTime("a")).toBeNull();
    expect(sync.syncedTime("b")).toBe(100);

    sync.leave("b");
    expect(sync.get()).toEqual({ source: "a", time: 100 });
    expect(heard).toHaveBeenCalledTimes(1);
    sync.set({ source: "b", time: 100 });
    expect(heard).toHaveBeenCalledTimes(2);
    sync.leave("b");
    expect(sync.get()).toBeNull();
    expect(sync.syncedTime("a")).toBeNull();

    stop();
    sync.set({ source: "a", time: 5 });
    expect(heard).toHaveBeenCalledTimes(3);
  });
});

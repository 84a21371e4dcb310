import { beforeEach, describe, expect, it } from "vitest";
import { installMemoryStorage } from "../../testing/memoryStorage";
import { createChartTools, type ChartTools } from "./chartTools";
import { fullView } from "./chartViewport";

// A plot from x 0 to 500 and y 0 to 300 (value scale right of 500, time scale under 300), one pixel a candle of 500.
const plot = {
  left: 0,
  right: 500,
  top: 0,
  valueBottom: 300,
  plotBottom: 300,
  indexAt: (x: number) => Math.floor(x),
  valueAt: (y: number) => 300 - y,
};

function toolsOver(n = 500): ChartTools {
  const tools = createChartTools(n, "BTCUSDT 1h|3600000", "pair:BTCUSDT");
  tools.setPlot(plot);
  return tools;
}

function measure(tools: ChartTools, from: [number, number], to: [number, number]) {
  tools.pointerDown({ x: from[0], y: from[1], shift: true });
  tools.pointerMove({ x: to[0], y: to[1] });
  tools.pointerUp();
}

beforeEach(() => void installMemoryStorage());

describe("chart gestures", () => {
  it("does nothing on a press while everything shows; after zooming in the press pans", () => {
    const tools = toolsOver();
    expect(tools.pointerDown({ x: 100, y: 100 })).toBe(false);
    expect(tools.get().dragging).toBeNull();
    tools.key("+");
    expect(tools.get().view).toEqual({ span: 400, offset: 0 });
    expect(tools.pointerDown({ x: 100, y: 100 })).toBe(true);
    // 400 candles on 500 px: 50 px to the right brings 40 older candles in.
    expect(tools.pointerMove({ x: 150, y: 100 })).toBe(true);
    expect(tools.get().view).toEqual({ span: 400, offset: 40 });
    expect(tools.className()).toBe(" is-panning");
    tools.pointerUp();
    expect(tools.className()).toBe(" is-zoomed");
    expect(tools.range()).toEqual([60, 460]);
  });

  it("keeps no ruler for a drag that ends where it started, but turns Measure off", () => {
    const tools = toolsOver();
    tools.setMeasuring(true);
    tools.pointerDown({ x: 50, y: 50 });
    expect(tools.pointerMove({ x: 50, y: 50 })).toBe(false);
    tools.pointerUp();
    expect(tools.get()).toMatchObject({ rulers: [], pending: null, measuring: false });
  });

  it("keeps the last twelve of thirteen measurements, and Escape takes the last one", () => {
    const tools = toolsOver();
    for (let i = 0; i < 13; i++) measure(tools, [i, 10], [i + 5, 20]);
    const rulers = tools.get().rulers;
    expect(rulers).toHaveLength(12);
    expect(rulers[0]).toEqual({ from: { index: 1, value: 290 }, to: { index: 6, value: 280 } });
    expect(tools.key("Escape")).toBe(true);
    expect(tools.get().rulers).toHaveLength(11);
    tools.shift(100);
    expect(tools.get().rulers[0].from.index).toBe(101);
    tools.removeRuler(tools.get().rulers[0]);
    expect(tools.get().rulers).toHaveLength(10);
    tools.clear();
    expect(tools.key("Escape")).toBe(false);
  });

  it("zooms out to the full view when the time scale is dragged far to the left", () => {
    const tools = toolsOver();
    tools.zoom(0.1);
    expect(tools.pointerDown({ x: 250, y: 310 })).toBe(true);
    expect(tools.className()).toBe(" is-axis-time");
    tools.pointerMove({ x: -2000, y: 310 });
    expect(tools.get().view).toBe(fullView);
    tools.pointerUp();
  });

  it("stretches the value scale by e per 200 px, within 0.05 to 20", () => {
    const tools = toolsOver();
    tools.pointerDown({ x: 520, y: 250 });
    tools.pointerMove({ x: 520, y: 50 });
    expect(tools.get().stretch).toBeCloseTo(1 / Math.E, 12);
    tools.pointerMove({ x: 520, y: -5000 });
    expect(tools.get().stretch).toBe(0.05);
    tools.pointerMove({ x: 520, y: 5000 });
    expect(tools.get().stretch).toBe(20);
    tools.pointerUp();
    expect(tools.stretched()).toBe(true);
    tools.doubleClick({ x: 520, y: 100 });
    expect(tools.get().stretch).toBe(1);
  });

  it.each([
    [1000, 0, 3],
    [-1000, 0, -3],
    [100, 0, 1],
    [3, 1, 1],
  ])("a wheel delta of %i (mode %i) zooms like %i notches", (deltaY, deltaMode, notches) => {
    const tools = toolsOver();
    tools.zoom(0.2);
    const span = tools.get().view.span;
    tools.wheel({ deltaY, deltaMode, x: 500 });
    expect(tools.get().view.span).toBe(Math.round(span * 1.25 ** notches));
  });

  it("answers the zoom keys and starts over for another pair", () => {
    const tools = toolsOver();
    expect(tools.key("=")).toBe(true);
    expect(tools.key("_")).toBe(true);
    expect(tools.get().view).toBe(fullView);
    tools.key("+");
    measure(tools, [10, 10], [20, 20]);
    tools.key("0");
    expect(tools.zoomed()).toBe(false);
    expect(tools.key("x")).toBe(false);
    tools.key("+");
    tools.sync(500, "ETHUSDT 1h|3600000", "pair:BTCUSDT");
    expect(tools.get()).toMatchObject({ view: fullView, rulers: [], stretch: 1 });
  });

  it("stores the scale per scale key and reads it again for another key", () => {
    const tools = toolsOver();
    tools.setScale("log");
    expect(createChartTools(5, "x", "pair:BTCUSDT").get().scale).toBe("log");
    tools.sync(500, "BTCUSDT 1h|3600000", "pair:ETHUSDT");
    expect(tools.get().scale).toBe("linear");
  });
});

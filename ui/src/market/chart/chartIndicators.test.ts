import { beforeEach, describe, expect, it } from "vitest";
import { installBrokenStorage, installMemoryStorage } from "../../testing/memoryStorage";
import type { IndicatorLine, IndicatorResult } from "../marketTypes";
import { valueScale } from "./chartViewport";
import {
  axisLabelsFit,
  cleanIndicatorRequest,
  indicatorLegend,
  indicatorRequestsOf,
  linePath,
  lowerPaneCount,
  lowerPaneResults,
  paneContent,
  paneRange,
  saveIndicatorRequests,
} from "./chartIndicators";

const KEY = "velmar.market.chart.indicators.v1";

describe("indicator requests", () => {
  it.each([
    [{ kind: "bollinger", period: 1, deviations: 2.04 }, { kind: "bollinger", period: 2, deviations: 2 }],
    [{ kind: "bollinger", period: 20, deviations: 2.46, color: "red" }, { kind: "bollinger", period: 20, deviations: 2.5 }],
    [{ kind: "sma", period: 0 }, { kind: "sma", period: 1 }],
    [{ kind: "sma", period: 900 }, { kind: "sma", period: 500 }],
    [{ kind: "ema", period: 20.6 }, { kind: "ema", period: 21 }],
    [{ kind: "macd", fast: 30, slow: 12, signal: 0 }, { kind: "macd", fast: 30, slow: 12, signal: 1 }],
    [{ kind: "rsi", period: "14" }, null],
    [{ kind: "rsi", period: Number.NaN }, null],
    [{ kind: "bollinger", period: 20 }, null],
    [{ kind: "SMA", period: 20 }, null],
    [["sma", 20], null],
    [null, null],
  ])("cleanIndicatorRequest(%j) is %j", (value, cleaned) => {
    expect(cleanIndicatorRequest(value)).toEqual(cleaned);
  });

  beforeEach(() => void installMemoryStorage());

  it("reads a stored list cleaned and cut to its first eight, and drops what is not a list", () => {
    const ten = Array.from({ length: 10 }, (_, i) => ({ kind: "sma", period: i + 1 }));
    installMemoryStorage({
      [KEY]: JSON.stringify({ "chart:main": [{ kind: "nope" }, ...ten], "chart:b": "sma", "chart:c": [] }),
    });
    expect(indicatorRequestsOf("chart:main").map((r) => (r as { period: number }).period)).toEqual([1, 2, 3, 4, 5, 6, 7, 8]);
    expect(indicatorRequestsOf("chart:b")).toEqual([]);
    expect(indicatorRequestsOf(null)).toEqual([]);
  });

  it("stores a cleaned list, deletes an empty one and survives a failing storage", () => {
    const data = installMemoryStorage();
    saveIndicatorRequests("chart:main", [{ kind: "rsi", period: 900 }]);
    expect(JSON.parse(data.get(KEY)!)).toEqual({ "chart:main": [{ kind: "rsi", period: 500 }] });
    saveIndicatorRequests("chart:main", []);
    expect(JSON.parse(data.get(KEY)!)).toEqual({});
    installBrokenStorage();
    expect(() => saveIndicatorRequests("chart:main", [{ kind: "rsi", period: 14 }])).not.toThrow();
    expect(indicatorRequestsOf("chart:main")).toEqual([]);
  });

  it("reserves a lower pane per RSI or MACD, two at most", () => {
    expect(lowerPaneCount([{ kind: "sma", period: 20 }])).toBe(0);
    expect(lowerPaneCount([{ kind: "rsi", period: 14 }, { kind: "rsi", period: 7 }, { kind: "macd", fast: 12, slow: 26, signal: 9 }])).toBe(2);
  });
});

const line = (values: (number | null)[], style: IndicatorLine["style"] = "line", name = "RSI"): IndicatorLine => ({ name, style, values });
const result = (over: Partial<IndicatorResult>): IndicatorResult => ({ label: "X", pane: "lower", bounds: null, levels: [], lines: [], ...over });
const rsi = (values: (number | null)[]) => result({ label: "RSI 14", bounds: [0, 100], levels: [30, 70], lines: [line(values)] });
const macd = result({ label: "MACD 12, 26, 9", levels: [0], lines: [line([1], "columns", "Histogram")] });

describe("indicator drawing", () => {
  it("gives the first two lower results the panes: RSI, RSI, MACD leaves MACD out", () => {
    const list = [rsi([50]), result({ pane: "price", label: "SMA 20" }), rsi([40]), macd];
    expect(lowerPaneResults(list, 2).map(({ result, i }) => [result.label, i])).toEqual([
      ["RSI 14", 0],
      ["RSI 14", 2],
    ]);
    expect(lowerPaneResults([macd], 0)).toEqual([]);
  });

  it("judges a pane empty by its values, although fixed bounds give it a range", () => {
    const warming = rsi(Array(10).fill(null));
    expect(paneRange(warming.lines, 0, 10, warming.bounds, warming.levels)).toEqual([0, 100]);
    expect(paneContent(warming, 0, 10)).toEqual({ empty: true, text: "RSI 14 needs more candles" });
    expect(paneContent(rsi([null, 55]), 0, 2)).toEqual({ empty: false, range: [0, 100] });
    // The known value lies off screen.
    expect(paneContent(rsi([null, 55]), 0, 1).empty).toBe(true);
  });

  it.each([
    ["finite values widened to the levels", [line([5, null, 8])], [0], [0, 8]],
    ["columns include 0", [line([5, 8], "columns")], [], [0, 8]],
    ["negative columns include 0", [line([-5, -8], "columns")], [], [-8, 0]],
    ["no finite value", [line([null, Number.NaN])], [0], null],
  ] as const)("paneRange: %s", (_, lines, levels, range) => {
    expect(paneRange(lines as unknown as IndicatorLine[], 0, 3, null, levels)).toEqual(range);
  });

  it("breaks a line at missing values and rounds its points to a tenth", () => {
    const path = linePath([1, 2, null, 4, Number.POSITIVE_INFINITY, 6, 7], 1, 7, (i) => i * 10.04, (v) => v * 1.333);
    expect(path).toBe("M0 2.7M20.1 5.3M40.2 8L50.2 9.3");
    expect(linePath([null, null], 0, 2, (i) => i, (v) => v)).toBe("");
  });

  it("keeps the first, lowest, highest and last point of each pixel column", () => {
    const tight = (i: number) => i * 0.1;
    expect(linePath([1, 5, 2, 0, 3], 0, 5, tight, (v) => v)).toBe("M0 1L0.1 5L0.3 0L0.4 3");
    expect(linePath([1, 5, null, 0, 3], 0, 5, tight, (v) => v)).toBe("M0 1L0.1 5M0.3 0L0.4 3");
  });

  it("writes the legend with up to 5 significant digits and a dash for a missing value", () => {
    const bands = result({
      label: "Bollinger 20, 2",
      lines: [line([43251.678], "line", "Upper"), line([null], "line", "Middle"), line([0.000123456], "line", "Lower")],
    });
    expect(indicatorLegend(bands, 0)).toBe("Bollinger 20, 2  ·  43252  —  0.00012346");
  });
});

describe("pane labels", () => {
  // An RSI pane as the chart draws it: 0 to 100 from 4 px under its top to 2 px over its bottom, levels 30 and 70.
  const rsiLevels = (paneHeight: number) => {
    const scale = valueScale("linear", 0, 100, 4, paneHeight - 2, 0, [0, 100]);
    return [30, 70].map(scale.y);
  };

  it.each([
    [20, false],
    [30, false],
    [40, true],
    [120, true],
  ])("of an RSI pane %d px high are written: %s", (height, fit) => {
    expect(axisLabelsFit(rsiLevels(height))).toBe(fit);
  });

  it("fit one label alone, or labels a line apart in any order", () => {
    expect(axisLabelsFit([5])).toBe(true);
    expect(axisLabelsFit([30, 8, 19])).toBe(true);
    expect(axisLabelsFit([30, 8, 18])).toBe(false);
  });
});

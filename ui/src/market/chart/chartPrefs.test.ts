import { beforeEach, describe, expect, it } from "vitest";
import { installBrokenStorage, installMemoryStorage } from "../../testing/memoryStorage";
import { chartScaleOf, saveChartScale } from "./chartScale";
import { chartEventsStore, chartPrefStore, chartTypeStore, chartTypes, compareStore } from "./chartPrefs";

const TYPE_KEY = "velmar.market.chart.type.v1";
const COMPARE_KEY = "velmar.market.chart.compare.v1";
const SCALE_KEY = "velmar.market.chart.scale.v1";

let storage: Map<string, string>;
beforeEach(() => {
  storage = installMemoryStorage();
});
const stored = (key: string) => JSON.parse(storage.get(key) ?? "null");

describe("chart preference stores", () => {
  it("lists the chart types in menu order", () => {
    expect(chartTypes.map((t) => t.id)).toEqual(["candles", "hollow", "bars", "line", "area", "heikin"]);
  });

  it("stores only values that differ from the default, and keeps other charts' entries", () => {
    chartTypeStore.set("pair:ETHUSDT", "line");
    chartTypeStore.set("pair:BTCUSDT", "heikin");
    expect(stored(TYPE_KEY)).toEqual({ "pair:ETHUSDT": "line", "pair:BTCUSDT": "heikin" });
    expect(chartTypeStore.get("pair:BTCUSDT")).toBe("heikin");

    chartTypeStore.set("pair:BTCUSDT", "candles");
    expect(stored(TYPE_KEY)).toEqual({ "pair:ETHUSDT": "line" });
    chartTypeStore.set("pair:ETHUSDT", "renko");
    expect(stored(TYPE_KEY)).toEqual({});
    expect(chartTypeStore.get("pair:ETHUSDT")).toBe("candles");
  });

  it("reads damaged or foreign storage as the default", () => {
    for (const text of ["[1, 2]", "not json", '"line"', "null", '{"pair:BTCUSDT": 7}']) {
      storage.set(TYPE_KEY, text);
      expect(chartTypeStore.get("pair:BTCUSDT")).toBe("candles");
    }
    storage.set(TYPE_KEY, "[1, 2]");
    chartTypeStore.set("pair:BTCUSDT", "bars");
    expect(stored(TYPE_KEY)).toEqual({ "pair:BTCUSDT": "bars" });
  });

  it("does nothing without a chart key and ignores a failed write", () => {
    chartEventsStore.set("", true);
    chartEventsStore.set(null, true);
    expect(storage.size).toBe(0);
    expect(chartEventsStore.get(undefined)).toBe(false);
    installBrokenStorage();
    expect(() => chartEventsStore.set("all", true)).not.toThrow();
    expect(chartEventsStore.get("all")).toBe(false);
  });

  it("treats any chart key as a plain entry", () => {
    const store = chartPrefStore("k", (v) => (typeof v === "number" ? v : null), 0);
    store.set("__proto__", 5);
    store.set("constructor", 6);
    expect(stored("k")).toEqual(JSON.parse('{"__proto__": 5, "constructor": 6}'));
    expect([store.get("__proto__"), store.get("constructor"), store.get("toString")]).toEqual([5, 6, 0]);
  });

  it("cleans compared pairs on read and on write", () => {
    storage.set(COMPARE_KEY, JSON.stringify({ "chart:a": ["ETHUSDT", "ethusdt", "ETHUSDT", "BNBUSDT", "SOLUSDT", "XRPUSDT"] }));
    expect(compareStore.get("chart:a")).toEqual(["ETHUSDT", "BNBUSDT", "SOLUSDT"]);

    compareStore.set("chart:b", ["BTC", "ADAUSDT", 42, "A".repeat(21), "DOGE-USDT", "ADAUSDT"]);
    expect(stored(COMPARE_KEY)["chart:b"]).toEqual(["ADAUSDT"]);
    compareStore.set("chart:b", ["btc"]);
    expect(stored(COMPARE_KEY)).not.toHaveProperty("chart:b");
    expect(compareStore.get("chart:b")).toEqual([]);
  });

  it("keeps the scale per chart, never storing linear", () => {
    saveChartScale("pair:BTCUSDT", "log");
    saveChartScale("pair:ETHUSDT", "percent");
    expect(stored(SCALE_KEY)).toEqual({ "pair:BTCUSDT": "log", "pair:ETHUSDT": "percent" });
    saveChartScale("pair:BTCUSDT", "linear");
    expect(stored(SCALE_KEY)).toEqual({ "pair:ETHUSDT": "percent" });
    expect(chartScaleOf("pair:BTCUSDT")).toBe("linear");
    expect(chartScaleOf(null)).toBe("linear");

    storage.set(SCALE_KEY, '{"pair:ETHUSDT": "sqrt"}');
    expect(chartScaleOf("pair:ETHUSDT")).toBe("linear");
  });
});

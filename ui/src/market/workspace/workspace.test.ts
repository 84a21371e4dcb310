import { beforeEach, describe, expect, it } from "vitest";
import { installMemoryStorage } from "../../testing/memoryStorage";
import { evenChain, type BlockBoard } from "../board/blockBoard";
import { readChartState } from "../catalog/blockCatalog";
import { terminalFrameProps } from "../themeFrames";
import { themeById } from "../themes";
import { withListTrack } from "./listTrack";
import { snapshotBounds, snapshotFacts, snapshotSeries, unitText } from "./OutputSnapshot";
import { addPairTab, entranceDirection, readPairTabs, TABS_KEY, writeWorkspace } from "./pairTabs";

let storage: Map<string, string>;
beforeEach(() => {
  storage = installMemoryStorage();
});

const boardShowing = (...items: string[]): BlockBoard => ({
  root: evenChain(
    "row",
    items.map((item, i) => ({ type: "chart" as const, id: `c${i + 1}`, item })),
  ),
  active: "c1",
});
const ten = ["AAAAA", "BBBBB", "CCCCC", "DDDDD", "EEEEE", "FFFFF", "GGGGG", "HHHHH", "IIIII", "JJJJJ"];

describe("pair tabs", () => {
  it("reads the stored tabs that are symbols, the last ten, with the current pair added", () => {
    storage.set(TABS_KEY, JSON.stringify(["btcusdt", "ETHUSDT", "ETH", ...ten.slice(0, 9), "SOLUSDT"]));
    expect(readPairTabs("BTCUSDT")).toEqual([...ten.slice(1, 9), "SOLUSDT", "BTCUSDT"]);
    storage.set(TABS_KEY, "{}");
    expect(readPairTabs("BTCUSDT")).toEqual(["BTCUSDT"]);
  });

  it("drops the oldest tab that no board chart shows when an eleventh pair opens", () => {
    expect(addPairTab(ten, "KKKKK", boardShowing("AAAAA"))).toEqual(["AAAAA", ...ten.slice(2), "KKKKK"]);
    expect(addPairTab(ten, "KKKKK", boardShowing("ZZZZZ"))).toEqual([...ten.slice(1), "KKKKK"]);
    expect(addPairTab(ten, "AAAAA", boardShowing("ZZZZZ"))).toBe(ten);
  });

  it.each([
    [["A", "B", "C"], "A", "C", 1],
    [["A", "B", "C"], "C", "A", -1],
    [["A", "B", "C"], "B", "B", 0],
    [["B", "C"], "A", "C", 0],
  ])("the view enters from the side of the tab it leaves: %o from %s to %s gives %d", (tabs, from, to, direction) => {
    expect(entranceDirection(tabs, from, to)).toBe(direction);
  });

  it("writes the chart state and the tabs together, and reads the state back", () => {
    writeWorkspace({ symbol: "ETHUSDT", interval: "4h" }, ["BTCUSDT", "ETHUSDT"]);
    expect(JSON.parse(storage.get("velmar.market.chart.v1")!)).toEqual({ symbol: "ETHUSDT", interval: "4h" });
    expect(JSON.parse(storage.get(TABS_KEY)!)).toEqual(["BTCUSDT", "ETHUSDT"]);
    expect(readChartState()).toEqual({ symbol: "ETHUSDT", interval: "4h" });
  });
});

describe("output snapshot", () => {
  const series = { unit: { kind: "price", currency: "USDT" }, warmup: 0, alignment: { market: { symbol: "BTCUSDT" }, timestamps: [1] }, values: [1] };

  it("describes an imported run's output with its source", () => {
    const facts = snapshotFacts({
      label: "Backtest equity",
      presentation: { kind: "series" },
      provenance: { datasetId: "d1", source: "binance", fileName: "BTCUSDT-1h.csv", state: "imported_test" },
      series,
    });
    expect(facts).toEqual({
      note: "BTCUSDT · USDT · Historical data · Frozen snapshot",
      source: "BTCUSDT-1h.csv · binance",
      description: "Backtest equity imported data output chart",
    });
  });

  it("calls a sample calculation a synthetic demo, without source details", () => {
    const facts = snapshotFacts({ label: "RSI", presentation: null, series: { ...series, unit: { kind: "measure", name: "RSI" } } });
    expect(facts.note).toBe("BTCUSDT · RSI · Synthetic demo · Frozen snapshot");
    expect(facts.source).toBeNull();
    expect(facts.description).toBe("RSI sample output chart");
  });

  it("hands the chart the times, values and unit, and nothing of a malformed series", () => {
    expect(snapshotSeries({ label: "RSI", presentation: null, series: { ...series, values: [null] } })).toEqual({
      unit: { kind: "USDT" },
      alignment: { timestamps: [1] },
      values: [null],
    });
    expect(snapshotSeries({ label: "RSI", presentation: null, series: { ...series, alignment: { timestamps: ["1"] }, values: ["x"] } })).toEqual({
      unit: { kind: "USDT" },
      alignment: { timestamps: [] },
      values: [],
    });
    expect(snapshotSeries({ label: "RSI", presentation: null, series: null }).values).toEqual([]);
  });

  it.each([
    [{ kind: "series", bounds: [0, 100] }, [0, 100]],
    [{ kind: "series", bounds: null }, null],
    [{ kind: "series", bounds: [0, "100"] }, null],
    [{ kind: "series", bounds: [0, 50, 100] }, null],
    [null, null],
  ])("takes the scale's fixed ends from the presentation %o as %o", (presentation, bounds) => {
    expect(snapshotBounds({ label: "RSI", presentation, series })).toEqual(bounds);
  });

  it.each([
    [{ kind: "price", currency: "EUR" }, "EUR"],
    [{ kind: "measure", name: "ATR" }, "ATR"],
    [{ kind: "signal" }, "signal"],
    [null, ""],
  ])("names the unit %o as %s", (unit, text) => {
    expect(unitText(unit)).toBe(text);
  });
});

describe("the list's column in a narrow window", () => {
  it.each([
    ["dither", null, "minmax(0,1fr) 178px"],
    ["galaxy", null, "178px minmax(0,1fr)"],
    ["silk", null, "178px minmax(0,1fr)"],
    ["galaxy", "right", "minmax(200px,240px) minmax(0,1fr) 178px"],
    ["lines", null, "minmax(0,1fr)"],
    ["grid", null, "24px minmax(0,1fr) 24px"],
  ] as const)("%s with the list saved at %s has the columns %s", (id, side, columns) => {
    expect(withListTrack(terminalFrameProps(themeById(id), side), "178px").style["--frame-columns"]).toBe(columns);
  });

  it("leaves classic, which has no frame, alone", () => {
    const props = terminalFrameProps(themeById("classic"), null);
    expect(withListTrack(props, "178px")).toBe(props);
  });
});

import { describe, expect, it } from "vitest";
import type { CalculationRun, RunReport } from "../api/engineCommands";
import { calculationOutputSeries, equitySeries } from "./outputSeries";
import { barsDurationText, clampIndex, exitReasonLabel, holdoutLabel, profitFactorText } from "./runFormat";

it.each([
  [25, 3600, "1d 1h"],
  [0, 3600, "0m"],
  [1, 60, "1m"],
  [3, 1800, "1h 30m"],
  [1441, 60, "1d 1m"],
  [2, 86400, "2d"],
  [1, 90, "2m"],
])("barsDurationText(%d bars, %d s) is %j", (bars, seconds, text) => {
  expect(barsDurationText(bars, seconds)).toBe(text);
});

it.each([
  [{ kind: "value", value: 1.23456 }, "1.23"],
  [{ kind: "value", value: 1234.5 }, "1,234.5"],
  [{ kind: "value", value: 2 }, "2"],
  [{ kind: "value", value: null }, "—"],
  [{ kind: "no_losses" }, "No losing trades"],
  [{ kind: "no_result" }, "No net result"],
  [{ kind: "no_trades" }, "No trades"],
] as const)("profitFactorText(%j) is %j", (pf, text) => {
  expect(profitFactorText(pf)).toBe(text);
});

describe("holdoutLabel", () => {
  const run = (over: Partial<RunReport>): RunReport => ({ runId: "r", ...over });
  it.each([
    ["no validation", run({ settings: { holdoutPct: 30 } }), ""],
    ["a share chosen in the settings", run({ settings: { holdoutPct: 30 }, validation: { holdoutPct: 29.6 } }), "Last 30%"],
    ["a share of 0 falls back to the validation's", run({ settings: { holdoutPct: 0 }, validation: { holdoutPct: 19.6 } }), "Last 20%"],
    ["a held-out date", run({ settings: { holdoutPct: 0 }, validation: { mode: "date", holdoutPct: 12.3 } }), "From AI cutoff"],
  ])("%s", (_, r, text) => {
    expect(holdoutLabel(r)).toBe(text);
  });
});

it.each([
  [3.7, 10, 3],
  [-2, 10, 0],
  [50, 10, 9],
  [5, 0, 0],
  [NaN, 10, 0],
  [Infinity, 10, 0],
])("clampIndex(%d, %d) is %d", (index, length, clamped) => {
  expect(clampIndex(index, length)).toBe(clamped);
});

it("labels exit reasons, showing an unknown one as it is", () => {
  expect(["signal", "trailing_stop", "end_of_data", "margin"].map(exitReasonLabel)).toEqual([
    "Exit condition",
    "Trailing stop",
    "End of data",
    "margin",
  ]);
});

describe("series for the market workspace", () => {
  const dataset = { id: "d1", fileName: "own.csv", spec: { source: "User-provided CSV" } } as CalculationRun["dataset"];

  it("a calculation output is cut after the observation, clamped to the data", () => {
    const run = {
      runId: "r",
      alignment: { symbol: "BTCUSDT" },
      dataset,
      timestamps: [10, 20, 30, 40],
      outputs: [],
      ignoredNodes: [],
    } as CalculationRun;
    const output = { nodeId: "n", label: "RSI", presentation: { kind: "oscillator" }, unit: { kind: "ratio" }, values: [null, 1, 2, 3], warmup: 1 };
    const snapshot = calculationOutputSeries(run, output, 1);
    expect(snapshot).toEqual({
      label: "RSI",
      presentation: { kind: "oscillator" },
      provenance: { datasetId: "d1", source: "User-provided CSV", fileName: "own.csv", state: "imported_test" },
      series: { unit: { kind: "ratio" }, warmup: 1, alignment: { market: { symbol: "BTCUSDT" }, timestamps: [10, 20] }, values: [null, 1] },
    });
    expect(calculationOutputSeries(run, output, 99).series.values).toEqual([null, 1, 2, 3]);
  });

  it("a backtest's equity is a price series in its currency", () => {
    const snapshot = equitySeries({ runId: "r", dataset, currency: "USDT", timestamps: [1, 2], equity: [100, 101], alignment: "m" });
    expect(snapshot.label).toBe("Backtest equity");
    expect(snapshot.series).toEqual({ unit: { kind: "price", currency: "USDT" }, warmup: 0, alignment: { market: "m", timestamps: [1, 2] }, values: [100, 101] });
  });
});

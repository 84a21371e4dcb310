import { describe, expect, it } from "vitest";
import type { ReportTrade } from "../runReport";
import { backtestRun } from "../testdata/reportFixtures";
import { exitReasonGroups, filteredTrades, heatmapRows, kpiTiles, returnHistogram, statisticsGroups, tradableDays } from "./reportFigures";

/** The core's first trade, copied with the given return and net P&L. */
function tradesOf(...rows: [returnPct: number, netPnl?: number][]): ReportTrade[] {
  const model = backtestRun().trades![0];
  return rows.map(([returnPct, netPnl = returnPct]) => ({ ...model, returnPct, netPnl }));
}

describe("the return histogram", () => {
  it.each<[string, [number, number?][], { start: number; width: number; counts: number[] }]>([
    ["equal returns: one bin of width 1 from the return rounded down", [[2.7], [2.7], [2.7]], { start: 2, width: 1, counts: [3] }],
    ["a spread of 6: bins of 0.5, the highest return in a bin of its own", [[-3], [0.2], [3]], { start: -3, width: 0.5, counts: [1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1] }],
    ["a spread of 1.2: bins of 0.25", [[0.1], [1.3]], { start: 0, width: 0.25, counts: [1, 0, 0, 0, 0, 1] }],
    ["a spread above 1200: the raw width", [[0], [1300]], { start: 0, width: 1300 / 12, counts: [1, ...Array(11).fill(0), 1] }],
  ])("%s", (_, rows, expected) => {
    const h = returnHistogram(tradesOf(...rows))!;
    expect({ start: h.start, width: h.width, counts: h.bins.map((b) => b.wins + b.losses) }).toEqual(expected);
  });

  it("splits bins into wins (net P&L 0 or more) and losses", () => {
    const h = returnHistogram(tradesOf([-0.1, 0], [-0.2, -1], [0.3, 2]))!;
    expect(h.bins.map((b) => [b.wins, b.losses])).toEqual([[1, 1], [0, 0], [1, 0]]);
  });

  it("marks 0% only well inside the axis", () => {
    expect(returnHistogram(tradesOf([-3], [3]))!.zeroAt).toBeCloseTo((3 / 6.5) * 100);
    expect(returnHistogram(tradesOf([-0.01], [29]))!.zeroAt).toBeNull();
    expect(returnHistogram(tradesOf([0.5], [10]))!.zeroAt).toBeNull();
    expect(returnHistogram([])).toBeNull();
  });

  it("bins every trade of the core's run", () => {
    const trades = backtestRun().trades!;
    const h = returnHistogram(trades)!;
    expect(h.bins.reduce((n, b) => n + b.wins + b.losses, 0)).toBe(trades.length);
    expect(h.bins.length).toBeLessThanOrEqual(13);
  });
});

describe("exit reasons", () => {
  it("groups the trades largest first, equal sizes in order of first occurrence", () => {
    const model = backtestRun().trades![0];
    const trades = (["time", "signal", "stop_loss", "signal", "stop_loss", "end_of_data"] as const).map((exitReason, i) => ({
      ...model,
      exitReason,
      returnPct: i,
    }));
    expect(exitReasonGroups(trades).map((g) => [g.label, g.count, g.meanReturnPct])).toEqual([
      ["Exit condition", 2, 2],
      ["Stop loss", 2, 3],
      ["Time exit", 1, 0],
      ["End of data", 1, 5],
    ]);
  });

  it("covers every trade of the core's run, with signal and stop exits", () => {
    const groups = exitReasonGroups(backtestRun().trades!);
    expect(groups.map((g) => g.reason)).toEqual(expect.arrayContaining(["signal", "stop_loss"]));
    expect(groups.reduce((s, g) => s + g.sharePct, 0)).toBeCloseTo(100);
  });
});

describe("the trades table's filter", () => {
  it("lists the first 200 winners of 250 and keeps each trade's number", () => {
    const trades = tradesOf(...Array.from({ length: 500 }, (_, i): [number] => [i % 2 === 0 ? 1 : -1]));
    const { shown, notice } = filteredTrades(trades, "winners");
    expect(notice).toBe("Showing the first 200 of 250 trades. The saved report contains all of them.");
    expect(shown).toHaveLength(200);
    expect(shown.slice(0, 3).map((t) => t.number)).toEqual([1, 3, 5]);
    expect(shown.at(-1)!.number).toBe(399);
  });

  it("shows a trade with a net result of exactly 0 only under All", () => {
    const trades = tradesOf([0, 0], [1, 1], [-1, -1]);
    expect(filteredTrades(trades, "all").shown.map((t) => t.number)).toEqual([1, 2, 3]);
    expect(filteredTrades(trades, "winners").shown.map((t) => t.number)).toEqual([2]);
    expect(filteredTrades(trades, "losers").shown.map((t) => t.number)).toEqual([3]);
    expect(filteredTrades(trades, "all").notice).toBeNull();
  });
});

describe("the monthly heatmap", () => {
  it("has a row per year in order of first occurrence, with empty months and the year's return", () => {
    const run = backtestRun();
    run.analysis!.monthlyReturns = [
      { year: 2024, month: 11, returnPct: 2 },
      { year: 2024, month: 12, returnPct: -4 },
      { year: 2023, month: 1, returnPct: 0 },
    ];
    run.analysis!.yearlyReturns = [{ year: 2024, returnPct: -2.08 }];
    const [y2024, y2023] = heatmapRows(run);
    expect(y2024.months.slice(10)).toEqual([
      { text: "+2.00", tooltip: "+2.00%", intensity: 0.5, mark: "up" },
      { text: "-4.00", tooltip: "-4.00%", intensity: 1, mark: "down" },
    ]);
    expect(y2024.months.slice(0, 10)).toEqual(Array(10).fill(null));
    expect([y2024.yearText, y2024.yearMark, y2023.yearText, y2023.yearMark]).toEqual(["-2.08%", "down", "—", "up"]);
    expect(y2023.months[0]).toMatchObject({ text: "0.00", mark: "flat", intensity: 0 });
  });

  it("reads the core's months of 2024", () => {
    const rows = heatmapRows(backtestRun());
    expect(rows.map((r) => r.year)).toEqual([2024]);
    expect(rows[0].months.filter(Boolean).length).toBeGreaterThanOrEqual(2);
  });
});

describe("key figures and statistics", () => {
  it("show the core's run in eight tiles", () => {
    const tiles = kpiTiles(backtestRun());
    expect(tiles.map((t) => t.label)).toEqual(["Total return", "Buy and hold", "CAGR", "Max drawdown", "Sharpe", "Profit factor", "Win rate", "Time in market"]);
    expect(tiles[3].value).toMatch(/^-\d+\.\d\d%$/);
    expect(tiles[6].note).toMatch(/^\d+ trades · expectancy [+-]?\d+\.\d\d%$/);
  });

  it("leave the statistics notes out without an analysis", () => {
    const run = backtestRun();
    run.analysis = undefined;
    const tiles = Object.fromEntries(kpiTiles(run).map((t) => [t.label, t]));
    expect(tiles["Total return"].note).toBe("USDT");
    expect(tiles["Buy and hold"]).toMatchObject({ value: "—", note: "Not available" });
    expect(tiles["CAGR"].note).toBe("Needs 30+ days of data");
    expect(tiles["Max drawdown"].note).toBe("From an equity peak");
    expect([tiles["Sharpe"].note, tiles["Profit factor"].note, tiles["Time in market"].note]).toEqual(["", "", ""]);
  });

  it("count the days of tradable data from the first tradable candle, plus one candle", () => {
    const run = backtestRun();
    run.timestamps = [0, 1, 2].map((d) => d * 86_400_000 * 10);
    run.firstTradableBar = 1;
    run.dataset!.spec.intervalSeconds = 86_400;
    expect(tradableDays(run)).toBe(11);
    run.firstTradableBar = 99;
    expect(tradableDays(run)).toBe(1);
  });

  it("group every statistic under Returns, Risk and Trades", () => {
    const groups = statisticsGroups(backtestRun());
    expect(groups.map((g) => [g.title, g.rows.length])).toEqual([["Returns", 6], ["Risk", 7], ["Trades", 14]]);
    const risk = Object.fromEntries(groups[1].rows.map((r) => [r.label, r]));
    expect(risk["Max drawdown"]).toMatchObject({ tone: "loss" });
    expect(risk["Max drawdown"].value).toMatch(/^-/);
  });

  it("write a drawdown of zero as 0.00% without the loss colour, in the tiles and the statistics alike", () => {
    const run = backtestRun();
    run.metrics!.maxDrawdownPct = 0;
    run.analysis!.benchmark!.maxDrawdownPct = 0;
    const tile = kpiTiles(run).find((t) => t.label === "Max drawdown")!;
    expect(tile).toMatchObject({ value: "0.00%", tone: "", note: "Buy and hold 0.00%" });
    const risk = Object.fromEntries(statisticsGroups(run)[1].rows.map((r) => [r.label, r]));
    expect(risk["Max drawdown"]).toMatchObject({ value: "0.00%", tone: "" });
    expect(risk["Buy and hold max drawdown"]).toMatchObject({ value: "0.00%", tone: "" });
  });
});

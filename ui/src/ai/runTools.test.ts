import { describe, expect, it } from "vitest";
import type { BacktestRun, ReportTrade } from "../engine/runReport";
import { ablationRun, backtestRun } from "../engine/testdata/reportFixtures";
import type { RunMode } from "./aiHost";
import { runAnswer } from "./runTools";
import { manifest } from "./testHost";

const dataset = manifest("d-1", "SYNUSDT-1h.csv", 2400);

type Listed = { trades?: Record<string, unknown>[]; tradesShown?: number };
const answerOf = (report: BacktestRun, mode: RunMode = "backtest") => runAnswer(report, dataset, mode) as ReturnType<typeof runAnswer> & Listed;
const HOUR = 3_600_000;
const trade = (i: number): ReportTrade => ({
  entryBar: i,
  exitBar: i + 1,
  entryTime: Date.UTC(2024, 2, 1) + i * HOUR,
  exitTime: Date.UTC(2024, 2, 1) + (i + 1) * HOUR + 500,
  entryPrice: 100 + i,
  exitPrice: 101 + i,
  exitReason: "signal",
  returnPct: 1,
});

describe("the run answer", () => {
  it("a backtest with a held-out part answers only what lies before the split, keys in order", () => {
    const report = backtestRun();
    const answer = answerOf(report);
    expect(Object.keys(answer)).toEqual([
      "runId", "dataset", "settings", "currency", "firstTradableCandle", "candlesInMetrics", "metrics", "buyAndHold",
      "dataCutoff", "heldOut", "tries", "warnings", "note", "trades", "tradesShown",
    ]);
    expect(answer).toMatchObject({
      runId: report.runId,
      dataset: { id: "d-1", fileName: "SYNUSDT-1h.csv", symbol: "BTCUSDT", candles: 2400 },
      settings: report.settings,
      currency: "USDT",
      firstTradableCandle: 15,
      candlesInMetrics: 1684,
      metrics: report.metrics,
      buyAndHold: {
        totalReturnPct: report.analysis!.benchmark!.totalReturnPct,
        maxDrawdownPct: report.analysis!.benchmark!.maxDrawdownPct,
        strategyMinusBuyAndHoldPp: report.analysis!.stats!.excessReturnPct,
      },
      dataCutoff: null,
      heldOut: {
        sharePct: report.validation!.holdoutPct,
        candles: 2400 - 1684,
        from: "2024-05-10T04:00:00Z",
        note: "The metrics above cover only the candles before this split. Results on the held-out candles are not available to AI tools.",
      },
      tries: { variant: 1, variants: 1, runs: 1, bestReturnPct: report.tries!.bestReturnPct },
      warnings: [],
      note: "Historical simulation on recorded data, not a forecast.",
      tradesShown: 20,
    });
    expect(answer.trades![0]).toEqual({
      entry: "2024-03-02T16:00:00Z",
      entryPrice: report.trades![0].entryPrice,
      exit: "2024-03-02T19:00:00Z",
      exitPrice: report.trades![0].exitPrice,
      reason: "signal",
      returnPct: report.trades![0].returnPct,
    });
  });

  it.each([
    [35, 20],
    [3, 3],
    [0, 0],
  ])("%i trades list %i", (count, shown) => {
    const report: BacktestRun = { runId: "r", trades: Array.from({ length: count }, (_, i) => trade(i)) };
    const answer = answerOf(report);
    expect(answer.trades).toHaveLength(shown);
    expect(answer.tradesShown).toBe(shown);
    if (shown) expect(answer.trades!.at(-1)!.exit).toBe(`2024-03-01T${String(shown).padStart(2, "0")}:00:00.500Z`);
  });

  it("without a benchmark, validation, tries or timestamps: nulls, no keys, and the manifest's rows", () => {
    const answer = answerOf({ runId: "r", firstTradableBar: 0, analysis: {}, validation: null, tries: null } as unknown as BacktestRun);
    expect(answer).toMatchObject({ firstTradableCandle: 1, candlesInMetrics: 2400, buyAndHold: null, dataCutoff: null });
    expect(answer).not.toHaveProperty("heldOut");
    expect(answer).not.toHaveProperty("tries");
    const excessMissing = answerOf({ runId: "r", analysis: { benchmark: { totalReturnPct: 3, maxDrawdownPct: 1 } } } as BacktestRun);
    expect(excessMissing.buyAndHold).toEqual({ totalReturnPct: 3, maxDrawdownPct: 1, strategyMinusBuyAndHoldPp: null });
  });

  it("tells of the owner's cutoff", () => {
    expect(answerOf({ runId: "r", aiCutoff: "2024-06-01" }).dataCutoff).toEqual({
      date: "2024-06-01",
      note: "Only candles that closed before 2024-06-01 00:00 UTC were used. The owner keeps the rest for a blind evaluation.",
    });
  });

  it.each([
    ["none", { lowSample: false, rejectedEntries: 0 }, { variant: 2, variants: 2 }, []],
    [
      "all three, in order",
      { lowSample: true, rejectedEntries: 4 },
      { variant: 3, variants: 5 },
      [
        "Fewer than 30 trades: the result is easily explained by chance.",
        "This is variant 3 of 5 tried in this strategy on this market. A result picked from many tries looks better than it is. Check it with holdout_pct before trusting it.",
        "4 entries were rejected because a stop or target level was unknown or on the wrong side of the open.",
      ],
    ],
    ["three variants", {}, { variant: 1, variants: 3 }, ["This is variant 1 of 3 tried in this strategy on this market. A result picked from many tries looks better than it is. Check it with holdout_pct before trusting it."]],
  ])("warnings: %s", (_case, metrics, tries, warnings) => {
    const report = { runId: "r", metrics, tries: { market: "m", runs: 9, ...tries } } as BacktestRun;
    expect(answerOf(report).warnings).toEqual(warnings);
  });

  it("an ablation answers its parts on the same candles and no trades", () => {
    const report = ablationRun();
    const answer = answerOf(report, "ablation");
    expect(answer).not.toHaveProperty("trades");
    expect(answer).not.toHaveProperty("heldOut");
    const { ablation } = answer as { ablation: Record<string, unknown> };
    const whole = report.ablation!.whole;
    expect(ablation).toMatchObject({
      sameCandles: { from: "2024-03-01T14:00:00Z", to: "2024-06-08T23:00:00Z", inSampleOnly: false },
      whole: { totalReturnPct: whole.totalReturnPct, maxDrawdownPct: whole.maxDrawdownPct, trades: 58 },
      notes: [],
      reading: "returnContributionPp is the whole strategy return minus the return without that part. Positive means the part added return on this data.",
    });
    const first = report.ablation!.components[0];
    expect((ablation.components as unknown[])[0]).toEqual({
      part: 'RSI < 45 & "dip"',
      role: "entry",
      node: "dip",
      rule: null,
      removal: "Entries are decided without this condition.",
      effect: "helped",
      returnContributionPp: first.returnContributionPp,
      drawdownContributionPp: first.drawdownContributionPp,
      without: { totalReturnPct: first.metrics.totalReturnPct, maxDrawdownPct: first.metrics.maxDrawdownPct, trades: 288 },
      sameTrades: false,
    });
    expect((ablation.components as { rule: string }[]).at(-1)).toMatchObject({ role: "risk_rule", node: null, rule: "stop_loss" });
  });

  it("an ablation report without its section answers like a backtest", () => {
    const answer = answerOf(backtestRun(), "ablation");
    expect(answer).not.toHaveProperty("ablation");
    expect(answer.tradesShown).toBe(20);
  });
});

import { describe, expect, it } from "vitest";
import type { BacktestRun, Finding, TriesSummary } from "../runReport";
import { ablationRun, backtestRun } from "../testdata/reportFixtures";
import { findingText, titleWithoutVerdict, triesText, verdictOf } from "./verdict";
import { plusSigned } from "../results/resultFormat";

/** The core's backtest with the verdict stamps and the excess over buy and hold set as given. */
function stamped(stamp: string, heldOutStamp?: string, excess = 2.5): BacktestRun {
  const run = backtestRun();
  run.verdict = { ...run.verdict!, stamp, heldOutStamp };
  run.analysis!.stats!.excessReturnPct = excess;
  run.metrics!.trades = 12;
  return run;
}

const withoutValidation = (run: BacktestRun): BacktestRun => ({ ...run, validation: undefined });

describe("verdictOf", () => {
  it("reads the core's verdict, with the minimum of 30 trades", () => {
    const run = backtestRun();
    expect(run.verdict?.minTrades).toBe(30);
    expect(verdictOf(run, false)?.stamp).toBe(run.verdict!.stamp);
    expect(verdictOf({ ...run, verdict: undefined }, false)).toBeNull();
  });

  it.each<[string, string, string, string]>([
    ["no_trades", "No trades", "neutral", "The entry condition was never true after the warmup, or every entry was rejected. Nothing was risked and nothing was learned about the idea."],
    ["too_few_trades", "Too few trades to judge", "neutral", "12 trades. Under 30, any result is easily explained by chance."],
    ["no_benchmark", "No buy-and-hold comparison", "neutral", "The data ends before the first possible entry."],
    ["beat", "Beat buy and hold by 2.50 pp", "good", "Not tested on candles the design never saw."],
    ["lagged", "Lagged buy and hold by -2.50 pp", "bad", "Not tested on candles the design never saw."],
    ["no_trades_held_out", "No trades on the held-out candles", "neutral", "They say nothing about the strategy."],
    ["held_up", "Held up on unseen candles", "good", "Ahead of buy and hold in-sample and on the held-out candles."],
    ["did_not_hold_up", "Did not hold up", "bad", "Ahead of buy and hold in-sample, behind it on the held-out candles."],
    ["held_out_only", "Ahead only on unseen candles", "neutral", "Behind buy and hold in-sample, ahead on the held-out candles. One good stretch is not evidence on its own."],
    ["lagged_both", "Lagged buy and hold, also on unseen candles", "bad", "Behind buy and hold in-sample and on the held-out candles."],
  ])("stamp %s: %s", (stamp, title, tone, note) => {
    expect(verdictOf(withoutValidation(stamped(stamp)), false)).toEqual({ stamp, title, tone, note, finding: null });
  });

  it("writes the lag as the minus of the excess", () => {
    expect(verdictOf(stamped("lagged", undefined, -3.456), false)?.title).toBe("Lagged buy and hold by 3.46 pp");
    expect(verdictOf(stamped("beat", undefined, Number.NaN), false)?.title).toBe("Beat buy and hold by 0.00 pp");
  });

  it("counts a stamp outside the table as no verdict", () => {
    expect(verdictOf(stamped("better"), false)).toBeNull();
  });

  it("switches to the held-out stamp once the held-out part is revealed", () => {
    const run = stamped("beat", "did_not_hold_up");
    expect(verdictOf(run, false)).toMatchObject({ stamp: "beat", title: "Beat buy and hold by 2.50 pp", note: "Held-out candles not revealed yet." });
    expect(verdictOf(run, true)).toMatchObject({ stamp: "did_not_hold_up", title: "Did not hold up", tone: "bad" });
    const unstamped = stamped("beat");
    expect(verdictOf(unstamped, true)).toMatchObject({ stamp: "beat", note: "" });
  });

  it("carries the ablation's finding", () => {
    const run = ablationRun();
    const finding = run.verdict?.finding;
    expect(finding).toBeDefined();
    expect(verdictOf(run, false)?.finding).toBe(findingText(finding!, 30));
  });
});

describe("findingText", () => {
  const finding = (over: Partial<Finding>): Finding => ({ kind: "costs_return", role: "entry", label: "RSI dip", contributionPp: -1.5, returnWithoutPct: 4.25, tradesWithout: 40, ...over });
  it.each<[Partial<Finding>, string]>([
    [{}, "The entry filter RSI dip costs 1.50 pp of return. Without it the strategy returns +4.25%."],
    [{ role: "exit", tradesWithout: 1, returnWithoutPct: -2 }, "The exit RSI dip costs 1.50 pp of return. Without it the strategy returns \u22122.00%, on 1 trade."],
    [{ role: "risk_rule", label: "Stop loss 2%", tradesWithout: 29 }, "Stop loss 2% costs 1.50 pp of return. Without it the strategy returns +4.25%, on 29 trades."],
    [{ kind: "no_effect" }, "The entry filter RSI dip changes no trade. Removing it gives exactly the same result."],
    [{ kind: "adds_most", role: "entry_and_exit", contributionPp: 3.333 }, "RSI dip carries the result: it adds 3.33 pp of return. Every other part adds less."],
  ])("%j", (over, text) => {
    expect(findingText(finding(over), 30)).toBe(text);
  });
});

describe("triesText", () => {
  const withTries = (tries: Partial<TriesSummary>, total = 5, validation = true): BacktestRun => {
    const run = backtestRun();
    run.tries = { ...run.tries!, ...tries };
    run.metrics!.totalReturnPct = total;
    if (!validation) run.validation = undefined;
    return run;
  };
  const SINCE = Date.UTC(2024, 0, 3, 15);

  it("reads the core's tries of the first run of a strategy", () => {
    const run = backtestRun();
    expect(run.tries).toMatchObject({ runs: 1, variant: 1, variants: 1, market: "SYNUSDT 1h" });
    expect(triesText(run)).toBe("First try of this strategy on SYNUSDT 1h.");
    expect(ablationRun().tries?.runs).toBe(2);
    expect(triesText({ ...run, tries: undefined })).toBeNull();
  });

  it.each<[string, Partial<TriesSummary>, number, boolean, string]>([
    ["one variant, this the best", { runs: 4, variants: 1, variant: 1, since: SINCE, bestReturnPct: 5 }, 5, true, "The same variant in all 4 runs of this strategy on SYNUSDT 1h since 3 Jan 2024. This is the best of them."],
    ["two variants, a better one", { runs: 5, variants: 2, variant: 2, since: SINCE, bestReturnPct: 7.5 }, 5, true, "Variant 2 of 2 tried in this strategy on SYNUSDT 1h, in 5 runs since 3 Jan 2024. The best of them made +7.50%."],
    ["no best return", { runs: 2, variants: 2, variant: 1, since: SINCE, bestReturnPct: null }, 5, true, "Variant 1 of 2 tried in this strategy on SYNUSDT 1h, in 2 runs since 3 Jan 2024."],
    ["three variants within 0.005", { runs: 6, variants: 3, variant: 3, since: SINCE, bestReturnPct: 5.004 }, 5, true, "Variant 3 of 3 tried in this strategy on SYNUSDT 1h, in 6 runs since 3 Jan 2024. This is the best of them. A result picked from many tries looks better than it is. Its held-out candles are the fair check."],
    ["many variants without a held-out part", { runs: 9, variants: 4, variant: 1, since: SINCE, bestReturnPct: -1 }, -3, false, "Variant 1 of 4 tried in this strategy on SYNUSDT 1h, in 9 runs since 3 Jan 2024. The best of them made \u22121.00%. A result picked from many tries looks better than it is. Judge it on candles it never saw, with Out-of-sample."],
  ])("%s", (_, tries, total, validation, text) => {
    expect(triesText(withTries(tries, total, validation))).toBe(text);
  });
});

describe("a run without a verdict", () => {
  it.each<[string, number, number | null, string]>([
    ["no trades", 0, 1, "No trades"],
    ["no excess", 3, null, "Strategy +4.00%"],
    ["an excess at zero", 3, 0, "Beat buy and hold by 0.00 pp"],
    ["a negative excess", 3, -1.25, "Lagged buy and hold by 1.25 pp"],
  ])("titles %s", (_, trades, excess, title) => {
    const run = backtestRun();
    run.verdict = undefined;
    run.metrics = { ...run.metrics, trades, totalReturnPct: 4 };
    run.analysis!.stats!.excessReturnPct = excess;
    expect(titleWithoutVerdict(run, plusSigned)).toBe(title);
  });
});

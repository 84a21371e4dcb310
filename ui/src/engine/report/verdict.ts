// The verdict on a run against buy and hold, the finding of an ablation and the record of earlier
// tries; the report view and the HTML report show the same texts.
import type { BacktestRun, Finding } from "../runReport";
import { count, dayDate, isShown, signed, twoDecimal } from "../results/resultFormat";
import type { VerdictTone } from "../results/outOfSample";

export interface Verdict {
  stamp: string;
  title: string;
  tone: VerdictTone;
  note: string;
  finding: string | null;
}

const DEFAULT_MIN_TRADES = 30;

type StampRow = { title: (excess: number) => string; tone: VerdictTone; note: (report: BacktestRun, heldOut: string) => string };

const stamps: Record<string, StampRow> = {
  no_trades: {
    title: () => "No trades",
    tone: "neutral",
    note: () =>
      "The entry condition was never true after the warmup, or every entry was rejected. Nothing was risked and nothing was learned about the idea.",
  },
  too_few_trades: {
    title: () => "Too few trades to judge",
    tone: "neutral",
    note: (r) =>
      `${count(r.metrics?.trades ?? 0)} trades. Under ${r.verdict?.minTrades ?? DEFAULT_MIN_TRADES}, any result is easily explained by chance.`,
  },
  no_benchmark: { title: () => "No buy-and-hold comparison", tone: "neutral", note: () => "The data ends before the first possible entry." },
  beat: { title: (x) => `Beat buy and hold by ${twoDecimal(x)} pp`, tone: "good", note: (_r, heldOut) => heldOut },
  lagged: { title: (x) => `Lagged buy and hold by ${twoDecimal(-x)} pp`, tone: "bad", note: (_r, heldOut) => heldOut },
  no_trades_held_out: { title: () => "No trades on the held-out candles", tone: "neutral", note: () => "They say nothing about the strategy." },
  held_up: {
    title: () => "Held up on unseen candles",
    tone: "good",
    note: () => "Ahead of buy and hold in-sample and on the held-out candles.",
  },
  did_not_hold_up: {
    title: () => "Did not hold up",
    tone: "bad",
    note: () => "Ahead of buy and hold in-sample, behind it on the held-out candles.",
  },
  held_out_only: {
    title: () => "Ahead only on unseen candles",
    tone: "neutral",
    note: () => "Behind buy and hold in-sample, ahead on the held-out candles. One good stretch is not evidence on its own.",
  },
  lagged_both: {
    title: () => "Lagged buy and hold, also on unseen candles",
    tone: "bad",
    note: () => "Behind buy and hold in-sample and on the held-out candles.",
  },
};

/** The excess return over buy and hold in pp, or null when the run has none. */
export const excessOf = (report: BacktestRun): number | null => {
  const excess = report.analysis?.stats?.excessReturnPct;
  return isShown(excess) ? excess : null;
};

/** The verdict shown for the run, from the held-out stamp once its held-out part is revealed. */
export function verdictOf(report: BacktestRun, revealed: boolean): Verdict | null {
  const verdict = report.verdict;
  if (!verdict) return null;
  const stamp = revealed && verdict.heldOutStamp ? verdict.heldOutStamp : verdict.stamp;
  const row = Object.hasOwn(stamps, stamp) ? stamps[stamp] : null;
  if (!row) return null;
  const heldOut = report.validation
    ? revealed
      ? ""
      : "Held-out candles not revealed yet."
    : "Not tested on candles the design never saw.";
  const minTrades = verdict.minTrades ?? DEFAULT_MIN_TRADES;
  return {
    stamp,
    title: row.title(excessOf(report) ?? 0),
    tone: row.tone,
    note: row.note(report, heldOut),
    finding: verdict.finding ? findingText(verdict.finding, minTrades) : null,
  };
}

const rolePrefix: Record<string, string> = { entry: "The entry filter ", exit: "The exit " };

/** What the ablation found about its most telling part. */
export function findingText(finding: Finding, minTrades: number): string {
  const subject = `${rolePrefix[finding.role ?? ""] ?? ""}${finding.label}`;
  if (finding.kind === "costs_return") {
    const n = finding.tradesWithout;
    const suffix = n < minTrades ? `, on ${count(n)} ${n === 1 ? "trade" : "trades"}` : "";
    return `${subject} costs ${twoDecimal(Math.abs(finding.contributionPp))} pp of return. Without it the strategy returns ${signed(finding.returnWithoutPct)}${suffix}.`;
  }
  if (finding.kind === "no_effect") return `${subject} changes no trade. Removing it gives exactly the same result.`;
  return `${subject} carries the result: it adds ${twoDecimal(finding.contributionPp)} pp of return. Every other part adds less.`;
}

/** How this run stands among the earlier tries of the strategy on the same market. */
export function triesText(report: BacktestRun): string | null {
  const tries = report.tries;
  if (!tries) return null;
  if (tries.runs === 1) return `First try of this strategy on ${tries.market}.`;
  let text =
    tries.variants === 1
      ? `The same variant in all ${count(tries.runs)} runs of this strategy on ${tries.market} since ${dayDate(tries.since)}.`
      : `Variant ${count(tries.variant)} of ${count(tries.variants)} tried in this strategy on ${tries.market}, in ${count(tries.runs)} runs since ${dayDate(tries.since)}.`;
  const best = tries.bestReturnPct;
  if (isShown(best)) {
    const total = report.metrics?.totalReturnPct;
    text += isShown(total) && best - total <= 0.005 ? " This is the best of them." : ` The best of them made ${signed(best)}.`;
  }
  if (tries.variants >= 3) {
    text += ` A result picked from many tries looks better than it is. ${
      report.validation ? "Its held-out candles are the fair check." : "Judge it on candles it never saw, with Out-of-sample."
    }`;
  }
  return text;
}

/** The tone of a run without a verdict: by its excess over buy and hold. */
export function toneWithoutVerdict(excess: number | null): VerdictTone {
  return excess === null ? "neutral" : excess >= 0 ? "good" : "bad";
}

/** The title of a run without a verdict; `signedText` writes the signed values of the view. */
export function titleWithoutVerdict(report: BacktestRun, signedText: (v: number | null | undefined, suffix?: string) => string): string {
  const excess = excessOf(report);
  if (!report.metrics?.trades) return "No trades";
  if (excess === null) return `Strategy ${signedText(report.metrics?.totalReturnPct)}`;
  if (excess >= 0) return `Beat buy and hold by ${signedText(excess, " pp")}`;
  return `Lagged buy and hold by ${twoDecimal(-excess)} pp`;
}

// The one-way reveal of a run's held-out candles, the record of reveals kept in browser storage,
// whether a reveal is still blind to earlier ones, and the verdict on the two parts.
import { runSignature } from "../graphSignature";
import { holdoutLabel } from "../runFormat";
import type { BacktestRun, Validation } from "../runReport";
import { count, dayDate, hourMinute, isShown } from "./resultFormat";

export const REVEALS_KEY = "velmar.outOfSampleReveals.v2";
export const MAX_REVEALS = 1000;

export interface OutOfSampleReveal {
  symbol: string;
  from: number;
  to: number;
  signature: string;
  runId: string;
  at: number;
}

const isReveal = (v: unknown): v is OutOfSampleReveal => {
  if (typeof v !== "object" || v === null) return false;
  const r = v as Record<string, unknown>;
  return (
    typeof r.symbol === "string" &&
    typeof r.runId === "string" &&
    typeof r.signature === "string" &&
    [r.from, r.to, r.at].every((n) => typeof n === "number" && Number.isFinite(n))
  );
};

// The list of the last good read in this page, handed out while the stored record is unreadable.
let lastRead: OutOfSampleReveal[] = [];

/** The stored reveals, and whether the stored record could not be read (then the last good list). */
export function readReveals(): { reveals: OutOfSampleReveal[]; unreadable: boolean } {
  let text: string | null;
  try {
    text = globalThis.localStorage?.getItem(REVEALS_KEY) ?? null;
  } catch {
    return { reveals: lastRead, unreadable: true };
  }
  if (text === null) {
    lastRead = [];
    return { reveals: lastRead, unreadable: false };
  }
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return { reveals: lastRead, unreadable: true };
  }
  if (!Array.isArray(value)) return { reveals: lastRead, unreadable: true };
  lastRead = value.filter(isReveal);
  return { reveals: lastRead, unreadable: false };
}

export const isRevealed = (runId: string): boolean => readReveals().reveals.some((r) => r.runId === runId);

/** The held-out span of a run: from its split to the close of its last candle. */
function heldOutSpan(report: BacktestRun): { symbol: string; from: number; to: number } | null {
  const v = report.validation;
  if (!v) return null;
  const interval = report.dataset?.spec?.intervalSeconds ?? 0;
  return { symbol: report.dataset?.spec?.symbol ?? "", from: v.splitTime, to: v.lastTime + interval * 1000 };
}

/** Records the reveal of the run's held-out part; answers whether it was written. */
export function saveReveal(report: BacktestRun, now: number = Date.now()): boolean {
  const span = heldOutSpan(report);
  if (!span) return false;
  const record: OutOfSampleReveal = { ...span, signature: runSignature(report), runId: report.runId, at: now };
  const list = [...readReveals().reveals.filter((r) => r.runId !== report.runId), record].slice(-MAX_REVEALS);
  try {
    globalThis.localStorage.setItem(REVEALS_KEY, JSON.stringify(list));
  } catch {
    return false;
  }
  lastRead = list;
  return true;
}

/** Whether no other run revealed candles that overlap this run's held-out part. */
export function blindness(report: BacktestRun): { blind: boolean; text: string } {
  const { reveals, unreadable } = readReveals();
  if (unreadable) {
    return { blind: false, text: "Blindness unknown: the record of earlier reveals could not be read on this PC." };
  }
  const span = heldOutSpan(report);
  const earlier = span
    ? reveals
        .filter((r) => r.symbol === span.symbol && r.runId !== report.runId && r.from < span.to && span.from < r.to)
        .reduce<OutOfSampleReveal | null>((first, r) => (first === null || r.at < first.at ? r : first), null)
    : null;
  if (!earlier || !span) return { blind: true, text: "Blind: no other run was revealed on these candles." };
  return {
    blind: false,
    text: `Not blind: ${span.symbol} candles from ${dayDate(earlier.from)} to ${dayDate(earlier.to)}, which overlap these, were revealed on ${dayDate(earlier.at)} ${hourMinute(earlier.at)} UTC in another run.`,
  };
}

export type VerdictTone = "good" | "bad" | "neutral";

const excessOf = (part: Validation["inSample"]): number | null =>
  isShown(part.returnPct) && isShown(part.benchmarkReturnPct) ? part.returnPct - part.benchmarkReturnPct : null;

/** How the held-out part compares with the in-sample part against buy and hold. */
export function outOfSampleVerdict(validation: Validation): { text: string; tone: VerdictTone } {
  const inside = excessOf(validation.inSample);
  const outside = excessOf(validation.outOfSample);
  if (inside === null || outside === null) return { text: "No buy-and-hold comparison for one of the parts.", tone: "neutral" };
  if (!validation.outOfSample.trades) {
    return { text: "No trades in the held-out candles, so they say nothing about the strategy.", tone: "neutral" };
  }
  if (inside >= 0 && outside >= 0) {
    return { text: "Held up: ahead of buy and hold in both parts, including candles the design never saw.", tone: "good" };
  }
  if (inside >= 0) {
    return { text: "Did not hold up: ahead of buy and hold in-sample, behind it on the held-out candles.", tone: "bad" };
  }
  if (outside >= 0) {
    return {
      text: "Behind buy and hold in-sample but ahead on the held-out candles. One good stretch is not evidence on its own.",
      tone: "neutral",
    };
  }
  return { text: "Behind buy and hold in both parts.", tone: "bad" };
}

/** The note beside the card's heading: what was held out, how many candles, and when. */
export function outOfSampleNote(report: BacktestRun): string {
  const v = report.validation;
  if (!v) return "";
  const what = v.mode === "date" ? "held out from the AI cutoff" : `${holdoutLabel(report).toLowerCase()} held out`;
  return `${what} \u00b7 ${count(v.candles - v.splitBar)} candles \u00b7 ${dayDate(v.splitTime)} \u2192 ${dayDate(v.lastTime)}`;
}

// The replay of one trade as data: the pace at which its candles appear, the chart's price range,
// and what each side (entry, exit) shows at the latest candle. No React here.
import { formatNumber } from "../../shared/format";
import { exitReasonLabel } from "../runFormat";
import type { ReplayReport, ReplayRow, ReportTrade } from "../runReport";
import { MISSING, isShown, priceText } from "../results/resultFormat";

export const DECISION_PAUSE = 900;
export const END_PAUSE = 600;

export interface ReplaySchedule {
  /** The step between candles, in ms. */
  step: number;
  /** When each candle appears, in ms from the start. */
  times: number[];
  /** When the replay has ended. */
  end: number;
}

/** Candles appear at a step of 18 to 160 ms, with a pause after each decision candle. */
export function replaySchedule(replay: ReplayReport): ReplaySchedule {
  const n = replay.candles.length;
  const step = Math.min(160, Math.max(18, 4200 / Math.max(1, n)));
  const times: number[] = [];
  let t = 0;
  for (let k = 0; k < n; k++) {
    times.push(t);
    t += step;
    const bar = replay.from + k;
    if (bar === replay.entryDecisionBar) t += DECISION_PAUSE;
    if (bar === replay.exitDecisionBar) t += DECISION_PAUSE;
  }
  return { step, times, end: t + END_PAUSE };
}

/** Where the replay starts: at the end at once under reduced motion, else at 0. */
export const startingElapsed = (schedule: ReplaySchedule, reducedMotion: boolean): number => (reducedMotion ? schedule.end : 0);

/** The replay has ended once elapsed time reached the end; then it offers to watch again. */
export const hasEnded = (schedule: ReplaySchedule, elapsed: number): boolean => elapsed >= schedule.end;

/** The candles shown at elapsed time t: those that have appeared, at least one. */
export function shownAt(schedule: ReplaySchedule, t: number): number {
  let lo = 0;
  let hi = schedule.times.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (schedule.times[mid] <= t) lo = mid + 1;
    else hi = mid;
  }
  return Math.max(1, lo);
}

/** The chart's price range: the trade's prices widened by every candle, padded by 6 %. */
export function priceRange(replay: ReplayReport, trade: Pick<ReportTrade, "entryPrice" | "exitPrice">): { lo: number; hi: number } {
  const prices = [trade.entryPrice, trade.exitPrice].filter(isShown);
  let lo = prices.length ? Math.min(...prices) : Infinity;
  let hi = prices.length ? Math.max(...prices) : -Infinity;
  for (const [, , high, low] of replay.candles) {
    if (isShown(low)) lo = Math.min(lo, low);
    if (isShown(high)) hi = Math.max(hi, high);
  }
  if (lo > hi) return { lo: 0, hi: 1 };
  const pad = (hi - lo) * 0.06 || Math.abs(hi) * 0.01 || 1;
  return { lo: lo - pad, hi: hi + pad };
}

export type SideName = "entry" | "exit";

export interface SideState {
  frozen: boolean;
  /** The bar whose values the side shows. */
  bar: number;
}

/** A side watches each close until its decision bar shows, then stays on that bar. */
export function sideState(latestBar: number, decisionBar: number): SideState {
  return latestBar < decisionBar ? { frozen: false, bar: latestBar } : { frozen: true, bar: decisionBar };
}

/** The side's status line. */
export function sideStatus(side: SideName, state: SideState, trade: ReportTrade): string {
  if (!state.frozen) return "Watching each close";
  if (side === "entry") return `Bought at the next open, ${replayPrice(trade.entryPrice)}`;
  const price = replayPrice(trade.exitPrice);
  if (trade.exitReason === "signal") return `Sold at the next open, ${price}`;
  if (trade.exitReason === "time") return `Time limit reached at the next open, ${price}`;
  return `${exitReasonLabel(trade.exitReason)} in this candle, ${price}`;
}

const sixSignificant = new Intl.NumberFormat("en-US", { maximumSignificantDigits: 6 });

/** The value of a row at a bar: "Yes" or "No" for conditions, a number otherwise, "—" when missing. */
export function rowValueText(row: ReplayRow, value: number | null | undefined): string {
  if (!isShown(value)) return MISSING;
  if (row.signal) return value >= 0.5 ? "Yes" : "No";
  if (Math.abs(value) >= 1) return formatNumber(value, { maxDigits: 2 });
  return sixSignificant.format(value);
}

/** Prices of the replay: at most 2 decimals from 1000 up, 4 from 1 up, 8 below. */
export const replayPrice = (v: number | null | undefined): string => priceText(v);

/** The message of a side without rows. */
export const noRowsText = (replay: ReplayReport): string =>
  replay.sides.length > 0 ? "No condition is connected to this side." : "A signals file has no values to show, only its candles.";

export const POPOVER_WIDTH = 452;
export const POPOVER_HEIGHT_GUESS = 360;

/** Where the popover sits: under its anchor when there is room, else above it, kept in the window. */
export function popoverPlace(
  anchor: { top: number; bottom: number; left: number },
  height: number,
  win: { width: number; height: number },
): { top: number; left: number } {
  const top =
    win.height - anchor.bottom > height + 12
      ? anchor.bottom + 6
      : Math.max(8, Math.min(anchor.top - height - 6, win.height - height - 8));
  const left = Math.max(8, Math.min(anchor.left, win.width - POPOVER_WIDTH - 40));
  return { top, left };
}

// UTC day texts "YYYY-MM-DD" of the Engine's markets and periods.
import { utcDateStart } from "../market/chart/utcDateStart";

export const DAY_MS = 86_400_000;
const DAY_TEXT = /^\d{4}-\d{2}-\d{2}$/;

/** The UTC day of a moment (Unix milliseconds or a Date); "" for a moment outside the calendar. */
export function isoDay(moment: number | Date): string {
  const date = new Date(moment);
  return Number.isNaN(date.getTime()) ? "" : date.toISOString().slice(0, 10);
}

/** Unix milliseconds of 00:00 UTC of a calendar day; NaN for a text that is not one (2023-02-30 included). */
export function dayStartMs(day: string): number {
  if (!DAY_TEXT.test(day)) return NaN;
  const ms = utcDateStart(day);
  return Number.isFinite(ms) && isoDay(ms) === day ? ms : NaN;
}

/** The last 180 days, both included, ending yesterday (UTC). */
export function defaultPeriod(now: number | Date = Date.now()): { from: string; to: string } {
  const today = dayStartMs(isoDay(now));
  return { from: isoDay(today - 180 * DAY_MS), to: isoDay(today - DAY_MS) };
}

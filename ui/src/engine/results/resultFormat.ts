// Number and time texts of the run result views. Two families of signed values exist: the cards
// and the HTML report write a negative with the minus sign U+2212 (`signed`), the figures and
// statistics of the report view keep the hyphen-minus of the number (`plusSigned`).
//
//   signed(-1.5, " pp")          // "−1.50 pp"
//   plusSigned(-1.5)             // "-1.50%"
//   dayDate(Date.UTC(2024, 0, 3)) // "3 Jan 2024"
import { formatFixed, formatNumber, formatSigned, isShown, MISSING, utcMinute } from "../../shared/format";
import type { Maybe } from "../runReport";

export { MISSING, isShown };

const MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"];

/** Exactly two decimals with grouping: 1,234.50. */
export const twoDecimal = (v: Maybe): string => formatFixed(v, 2);

/** "+" above zero, U+2212 below, then two decimals and the suffix ("%" unless given). */
export const signed = (v: Maybe, suffix = "%"): string => formatSigned(v, { digits: 2, suffix });

/** "—" when missing, else "+" above zero and the two-decimal value (a negative keeps its hyphen), then the suffix. */
export function plusSigned(v: Maybe, suffix = "%"): string {
  if (!isShown(v)) return MISSING;
  return `${v > 0 ? "+" : ""}${formatFixed(v, 2)}${suffix}`;
}

/** Two decimals and "%", or "—". */
export const percent = (v: Maybe): string => (isShown(v) ? `${formatFixed(v, 2)}%` : MISSING);

/** Two decimals, or "—". */
export const ratio = (v: Maybe): string => formatFixed(v, 2);

/** A count in en-US digits. */
export const count = (v: Maybe): string => formatNumber(v, { maxDigits: 0 });

/** The count, then the singular noun for 1 and the plural otherwise. */
export function counted(n: number, singular: string, plural = `${singular}s`): string {
  return `${count(n)} ${n === 1 ? singular : plural}`;
}

function utcDate(ms: Maybe): Date | null {
  if (!isShown(ms)) return null;
  const date = new Date(ms);
  return Number.isNaN(date.getTime()) ? null : date;
}

/** The UTC day as 3 Jan 2024. */
export function dayDate(ms: Maybe): string {
  const d = utcDate(ms);
  return d ? `${d.getUTCDate()} ${MONTHS[d.getUTCMonth()]} ${d.getUTCFullYear()}` : MISSING;
}

/** The UTC time of day as 14:05. */
export const hourMinute = (ms: Maybe): string => (utcDate(ms) ? utcMinute(ms).slice(11) : MISSING);

/** The UTC day and time as 3 Jan 14:05. */
export function dayMonthTime(ms: Maybe): string {
  const d = utcDate(ms);
  return d ? `${d.getUTCDate()} ${MONTHS[d.getUTCMonth()]} ${hourMinute(ms)}` : MISSING;
}

/** The UTC minute as 2024-01-03 00:00 UTC. */
export const utcMinuteText = (ms: Maybe): string => (utcDate(ms) ? `${utcMinute(ms)} UTC` : MISSING);

/** The UTC day as YYYY-MM-DD. */
export const isoDate = (ms: Maybe): string => (utcDate(ms) ? utcMinute(ms).slice(0, 10) : MISSING);

/** Minutes as "{n} hours" for positive multiples of 60, else "{n} minutes" (singular for 1 hour and 1 minute). */
export function minutesText(minutes: number): string {
  if (minutes > 0 && minutes % 60 === 0) return counted(minutes / 60, "hour");
  return counted(minutes, "minute");
}

/** "{before} before to {after} after". */
export function windowText(window: { beforeMinutes: number; afterMinutes: number }): string {
  return `${minutesText(window.beforeMinutes)} before to ${minutesText(window.afterMinutes)} after`;
}

export type Tone = "gain" | "loss" | "";

/** Gain above zero, loss below, none at zero or when missing. */
export const toneOf = (v: Maybe): Tone => (!isShown(v) || v === 0 ? "" : v > 0 ? "gain" : "loss");

/** The class of a tone: "is-gain", "is-loss" or "". */
export const toneClass = (tone: Tone): string => (tone ? `is-${tone}` : "");

/** The first 16 hexadecimal digits of a digest. */
export const shortHash = (hash: string | undefined): string => (hash ?? "").slice(0, 16);

/** The largest absolute finite value, but at least `floor`. */
export function largestAbs(values: Iterable<number | null | undefined>, floor: number): number {
  let largest = floor;
  for (const v of values) if (isShown(v) && Math.abs(v) > largest) largest = Math.abs(v);
  return largest;
}

/** A price with at most 2 decimals from 1000 up (exactly 2 when `fixedLarge`), at most 4 from 1 up, at most 8 below. */
export function priceText(v: Maybe, fixedLarge = false): string {
  if (!isShown(v)) return MISSING;
  const size = Math.abs(v);
  if (size >= 1000) return formatNumber(v, { minDigits: fixedLarge ? 2 : 0, maxDigits: 2 });
  return formatNumber(v, { maxDigits: size >= 1 ? 4 : 8 });
}

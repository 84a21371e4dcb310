// The market views' number, percent and time texts, so a price or a change reads the same in the
// pairs list, the terminal widgets, the charts and the World data views.
import {
  formatCompactNumber,
  formatFixed,
  formatInteger,
  formatNumber,
  formatSigned,
  isShown,
} from "../shared/format";

/** utcMinuteText: YYYY-MM-DD HH:MM (UTC); utcTimeText: HH:MM:SS (UTC). */
export { utcMinute as utcMinuteText, utcTimeOfDay as utcTimeText } from "../shared/format";

type Maybe = number | null | undefined;

// Most fraction digits of a price by its size: 2 from 1,000, 4 from 1, 6 from 0.01, else 8.
function priceDigits(v: number): number {
  const size = Math.abs(v);
  if (size >= 1000) return 2;
  if (size >= 1) return 4;
  if (size >= 0.01) return 6;
  return 8;
}

/** A price: 1,234.50; 12.3457; 0.00012. */
export function formatPrice(v: Maybe): string {
  if (!isShown(v)) return formatNumber(v);
  return formatNumber(v, { minDigits: 2, maxDigits: priceDigits(v) });
}

/** A change in percent with "+" or the minus sign: +1.23%, −0.50%, 0.00%. */
export function formatSignedPercent(v: Maybe, digits = 2): string {
  return formatSigned(v, { digits, suffix: "%" });
}

/** A percent with exactly `digits` fraction digits; negative values keep the hyphen-minus. */
export function formatPercent(v: Maybe, digits = 2): string {
  const text = formatFixed(v, digits);
  return isShown(v) ? `${text}%` : text;
}

/** Compact notation with at most 2 fraction digits: 1.23K, 1.5M. */
export function formatCompact(v: Maybe): string {
  return formatCompactNumber(v, 2);
}

/** A whole count with grouping. */
export function formatCount(v: Maybe): string {
  return formatInteger(v);
}

export type Direction = "up" | "down" | "flat";

/** The tone of a value, named after the CSS classes is-up, is-down and is-flat. */
export function directionOf(v: Maybe): Direction {
  if (!isShown(v) || v === 0) return "flat";
  return v > 0 ? "up" : "down";
}


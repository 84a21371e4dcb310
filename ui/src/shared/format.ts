// The page's number and time texts: en-US digits with grouping, "—" for a missing value, UTC times.
// Signed values carry "+" above zero and the minus sign U+2212 below; plain negative numbers keep
// the hyphen-minus of en-US formatting.
//
//   formatNumber(1234.5, { minDigits: 2, maxDigits: 2 })   // "1,234.50"
//   formatSigned(-0.004, { digits: 2, suffix: "%" })        // "−0.00%"
//   utcMinute(Date.UTC(2024, 0, 3))                        // "2024-01-03 00:00"

/** The text shown for a missing or non-finite number. */
export const MISSING = "—";
/** The minus sign of signed values (U+2212), not the hyphen. */
export const MINUS = "\u2212";

/** A number that can be shown: present and finite. */
export function isShown(v: number | null | undefined): v is number {
  return typeof v === "number" && Number.isFinite(v);
}

export interface NumberDigits {
  /** Fewest fraction digits (default 0). */
  minDigits?: number;
  /** Most fraction digits (default 2); fewest is lowered to it when larger. */
  maxDigits?: number;
  /** Thousands separators (default true). */
  grouping?: boolean;
}

const formats = new Map<string, Intl.NumberFormat>();

function numberFormat(key: string, options: Intl.NumberFormatOptions): Intl.NumberFormat {
  let format = formats.get(key);
  if (!format) {
    format = new Intl.NumberFormat("en-US", options);
    formats.set(key, format);
  }
  return format;
}

// -0 reads as 0: a sign on a zero says nothing.
const unsignedZero = (v: number): number => (v === 0 ? 0 : v);

/** v in en-US digits; negative values carry the hyphen-minus. */
export function formatNumber(v: number | null | undefined, { minDigits = 0, maxDigits = 2, grouping = true }: NumberDigits = {}): string {
  if (!isShown(v)) return MISSING;
  const most = Math.max(0, Math.min(20, Math.trunc(maxDigits)));
  const fewest = Math.max(0, Math.min(most, Math.trunc(minDigits)));
  const format = numberFormat(`n:${fewest}:${most}:${grouping}`, {
    minimumFractionDigits: fewest,
    maximumFractionDigits: most,
    useGrouping: grouping,
  });
  return format.format(unsignedZero(v));
}

/** v with exactly `digits` fraction digits. */
export function formatFixed(v: number | null | undefined, digits = 2, grouping = true): string {
  return formatNumber(v, { minDigits: digits, maxDigits: digits, grouping });
}

/** v rounded to a whole number, with grouping. */
export function formatInteger(v: number | null | undefined): string {
  return isShown(v) ? formatNumber(Math.round(v), { maxDigits: 0 }) : MISSING;
}

/** en-US compact notation (1.23K, 1.5M). */
export function formatCompactNumber(v: number | null | undefined, maxDigits = 2): string {
  if (!isShown(v)) return MISSING;
  const most = Math.max(0, Math.min(20, Math.trunc(maxDigits)));
  return numberFormat(`c:${most}`, { notation: "compact", maximumFractionDigits: most }).format(unsignedZero(v));
}

/** "+" above zero, the minus sign below, nothing at zero. */
export function signMark(v: number): string {
  return v > 0 ? "+" : v < 0 ? MINUS : "";
}

export interface SignedFormat {
  /** Exactly this many fraction digits (default 2). */
  digits?: number;
  /** Text after the number, such as "%" or " pp" (default none). */
  suffix?: string;
  grouping?: boolean;
}

/** The sign mark, then |v| with exactly `digits` fraction digits, then the suffix. */
export function formatSigned(v: number | null | undefined, { digits = 2, suffix = "", grouping = true }: SignedFormat = {}): string {
  if (!isShown(v)) return MISSING;
  return `${signMark(v)}${formatFixed(Math.abs(v), digits, grouping)}${suffix}`;
}

// The ISO text split at its "T"; years past 9999 have a longer, signed date part.
function isoParts(ms: number | null | undefined): { date: string; time: string } | null {
  if (!isShown(ms)) return null;
  const date = new Date(ms);
  if (Number.isNaN(date.getTime())) return null;
  const iso = date.toISOString();
  const t = iso.indexOf("T");
  return { date: iso.slice(0, t), time: iso.slice(t + 1, t + 9) };
}

/** The UTC minute as YYYY-MM-DD HH:MM; its first 10 characters are the UTC date. */
export function utcMinute(ms: number | null | undefined): string {
  const parts = isoParts(ms);
  return parts === null ? MISSING : `${parts.date} ${parts.time.slice(0, 5)}`;
}

/** The UTC time of day as HH:MM:SS. */
export function utcTimeOfDay(ms: number | null | undefined): string {
  return isoParts(ms)?.time ?? MISSING;
}

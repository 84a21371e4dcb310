// Texts of the run receipt and the data facts: where a run's numbers come from.
import { formatNumber, utcMinute } from "../../shared/format";
import type { ImportSpec, RunReport } from "../../api/engineCommands";
import { isoDay } from "../engineDays";
import { barsDurationText, groupedNumber } from "../runFormat";
import { dayText } from "../toolbar/periods";

/** The description a CSV import starts with. */
export const DefaultImportSpec: Readonly<ImportSpec> = {
  symbol: "BTCUSDT",
  venue: "UNVERIFIED",
  baseCurrency: "BTC",
  quoteCurrency: "USDT",
  intervalSeconds: 60,
  timestampFormat: "rfc3339",
  source: "User-provided CSV, origin unverified",
};

/** "3 Jan 2024" for a candle's open time (UTC). */
export const dayDate = (ms: number): string => dayText(isoDay(ms));

const plural = (n: number, word: string) => `${groupedNumber(n)} ${word}${n === 1 ? "" : "s"}`;

/** The candles' first and last day joined by an arrow, or "No candles". */
export function periodText(timestamps: readonly number[]): string {
  if (timestamps.length === 0) return "No candles";
  return `${dayDate(timestamps[0])} → ${dayDate(timestamps[timestamps.length - 1])}`;
}

/** How long the candles cover: whole days, or the duration of the candles when under a day. */
export function spanText(timestamps: readonly number[], intervalSeconds: number): string {
  const n = timestamps.length;
  if (n === 0) return barsDurationText(0, intervalSeconds);
  const days = Math.round((timestamps[n - 1] - timestamps[0]) / 86_400_000 + intervalSeconds / 86_400);
  return days >= 1 ? plural(days, "day") : barsDurationText(n, intervalSeconds);
}

export function warmupFact(firstTradableBar: number, timestamps: readonly number[]): { value: string; title: string } {
  const count = timestamps.length;
  const general = "Candles the indicators need before the first condition can be read";
  if (firstTradableBar >= count) return { value: "Longer than the data", title: general };
  if (firstTradableBar <= 0) return { value: "None", title: general };
  const at = timestamps[firstTradableBar];
  return {
    value: plural(firstTradableBar, "candle"),
    title: `Trades from ${dayDate(at)} ${utcMinute(at).slice(11)} UTC`,
  };
}

/** Capital in en-US digits: at most 2 decimals from 1000 up, at most 8 below. */
export const capitalText = (capital: number): string => formatNumber(capital, { maxDigits: Math.abs(capital) >= 1000 ? 2 : 8 });

/** "Binance spot · checksums verified", "Your CSV · origin not verified", or "Your CSV · {venue}". */
export function dataSourceLabel(spec: Pick<ImportSpec, "venue"> | undefined): string {
  const venue = spec?.venue ?? "";
  if (venue === "Binance") return "Binance spot · checksums verified";
  return `Your CSV · ${venue === "UNVERIFIED" ? "origin not verified" : venue}`;
}

/** "Signals file {name} · 3 rules · {note}". */
export function signalsNote(signals: NonNullable<RunReport["signalsFile"]>): string {
  const rules = Array.isArray(signals.rules) ? signals.rules.length : 0;
  const parts = [`Signals file ${String(signals.fileName ?? "")}`, plural(rules, "rule")];
  if (typeof signals.note === "string" && signals.note !== "") parts.push(signals.note);
  return parts.join(" · ");
}

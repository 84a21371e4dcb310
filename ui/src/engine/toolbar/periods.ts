// Periods of the backtest toolbar: the presets and the day texts it shows, all UTC.
import { DAY_MS, dayStartMs, isoDay } from "../engineDays";
import { maxDatasetDays } from "../runLimits";

export interface PeriodPreset {
  label: string;
  days: number;
}

export const periodPresets: readonly PeriodPreset[] = [
  { label: "1M", days: 30 },
  { label: "3M", days: 91 },
  { label: "6M", days: 182 },
  { label: "1Y", days: 365 },
  { label: "2Y", days: 730 },
  { label: "3Y", days: 1095 },
];

export const MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"];

/** "2024-01-03" → "3 Jan 2024"; a text that is not three non-zero numbers is shown unchanged. */
export function dayText(day: string): string {
  const parts = day.split("-");
  if (parts.length !== 3 || parts.some((p) => !/^\d+$/.test(p))) return day;
  const [year, month, date] = parts.map(Number);
  if (year === 0 || date === 0 || !MONTHS[month - 1]) return day;
  return `${date} ${MONTHS[month - 1]} ${year}`;
}

/** The day n days after `day` (n may be negative); "" for a day that is not one. */
export function addDays(day: string, n: number): string {
  const start = dayStartMs(day);
  return Number.isFinite(start) ? isoDay(start + n * DAY_MS) : "";
}

/** Days from `from` to `to`, both included; NaN when either is not a day. */
export const dayCount = (from: string, to: string): number => Math.round((dayStartMs(to) - dayStartMs(from)) / DAY_MS) + 1;

/** "3 Jan 2024", "3 Jan → 9 Feb 2024" within a year, else both days in full. */
export function rangeText(from: string, to: string): string {
  if (from === to) return dayText(from);
  const first = dayText(from);
  const last = dayText(to);
  const sameYear = from.slice(0, 4) === to.slice(0, 4) && first !== from;
  return `${sameYear ? first.slice(0, first.lastIndexOf(" ")) : first} → ${last}`;
}

export interface PresetState {
  pressed: boolean;
  /** Why the preset cannot be chosen at this interval, or null. */
  tooLong: string | null;
  title: string;
}

/** How a preset button shows for the market and the latest day. */
export function presetState(preset: PeriodPreset, market: { interval: string; from: string; to: string }, latest: string): PresetState {
  const max = maxDatasetDays(market.interval);
  const tooLong = preset.days > max ? `At ${market.interval} a dataset holds at most ${max} days` : null;
  return {
    pressed: market.to === latest && dayCount(market.from, market.to) === preset.days,
    tooLong,
    title: tooLong ?? `Last ${preset.days} days`,
  };
}

/** The period a preset gives: its number of days ending on the latest day. */
export const presetPeriod = (preset: PeriodPreset, latest: string) => ({ from: addDays(latest, -(preset.days - 1)), to: latest });

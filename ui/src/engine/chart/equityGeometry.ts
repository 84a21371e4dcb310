// Geometry of the equity chart: candle positions, point reduction, the value range and its round
// grid values, date labels, higher-timeframe periods and the texts of its readout. No React here.
import { formatNumber } from "../../shared/format";
import { barsDurationText } from "../runFormat";
import { dayMonthTime, hourMinute, isoDate, isShown } from "../results/resultFormat";

export const LEFT = 8;
export const GUTTER = 74;
export const PLOT_TOP = 10;
export const PLOT_HEIGHT = 230;
export const DRAWDOWN_GAP = 14;
export const DRAWDOWN_BAND = 78;
export const AXIS = 22;
export const DEFAULT_WIDTH = 900;
export const MIN_WIDTH = 320;
export const MARKER_LIMIT = 300;

/** The chart's layout for a measured width (900 before the first measurement). */
export function chartLayout(measured: number | null, withDrawdown: boolean) {
  const width = Math.max(MIN_WIDTH, measured ?? DEFAULT_WIDTH);
  const plotWidth = width - LEFT - GUTTER;
  const drawdownTop = PLOT_TOP + PLOT_HEIGHT + DRAWDOWN_GAP;
  const height = PLOT_TOP + PLOT_HEIGHT + (withDrawdown ? DRAWDOWN_GAP + DRAWDOWN_BAND : 0) + AXIS;
  return { width, plotWidth, height, drawdownTop, axisTop: height - AXIS };
}

/** The x of candle position i among n (the middle for n ≤ 1). */
export function xAt(i: number, n: number, plotWidth: number): number {
  return n <= 1 ? LEFT + plotWidth / 2 : LEFT + (i / (n - 1)) * plotWidth;
}

/** A moment on the candle axis: the first candle that opens at or after it, interpolated from the one before. */
export function fractionalIndex(timestamps: readonly number[], time: number): number {
  const n = timestamps.length;
  let lo = 0;
  let hi = n;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (timestamps[mid] < time) lo = mid + 1;
    else hi = mid;
  }
  if (lo === 0) return 0;
  if (lo === n) return Math.max(0, n - 1);
  const before = timestamps[lo - 1];
  return lo - 1 + (time - before) / (timestamps[lo] - before);
}

/**
 * The indexes to draw of a series: all of them up to 2 × buckets points; beyond that each of `buckets`
 * equal parts gives its lowest and its highest known point in index order, and the last point stays.
 */
export function reducePoints(values: readonly (number | null | undefined)[], buckets: number): number[] {
  const n = values.length;
  const parts = Math.max(1, Math.floor(buckets));
  if (n <= 2 * parts) return values.map((_, i) => i);
  const kept: number[] = [];
  for (let b = 0; b < parts; b++) {
    const start = Math.floor((b * n) / parts);
    const end = Math.floor(((b + 1) * n) / parts);
    let low = -1;
    let high = -1;
    for (let i = start; i < end; i++) {
      const v = values[i];
      if (!isShown(v)) continue;
      if (low < 0 || v < (values[low] as number)) low = i;
      if (high < 0 || v > (values[high] as number)) high = i;
    }
    if (low < 0) continue;
    if (low === high) kept.push(low);
    else kept.push(Math.min(low, high), Math.max(low, high));
  }
  if (kept[kept.length - 1] !== n - 1) kept.push(n - 1);
  return kept;
}

/** The padded value range: 6 % of the range on both sides; 2 % of the maximum for a flat line, else 1. */
export function valueRange(series: readonly (readonly (number | null | undefined)[])[]): { lo: number; hi: number } | null {
  let min = Infinity;
  let max = -Infinity;
  for (const values of series) {
    for (const v of values) {
      if (!isShown(v)) continue;
      if (v < min) min = v;
      if (v > max) max = v;
    }
  }
  if (min > max) return null;
  const pad = max > min ? (max - min) * 0.06 : Math.abs(max) * 0.02 || 1;
  return { lo: min - pad, hi: max + pad };
}

/** About four round values inside the range: the step is a quarter of the range raised to 1, 2, 2.5, 5 or 10 times a power of ten. */
export function gridValues(lo: number, hi: number): number[] {
  const raw = (hi - lo) / 4;
  if (!(raw > 0) || !Number.isFinite(raw)) return [];
  const power = 10 ** Math.floor(Math.log10(raw));
  const step = [1, 2, 2.5, 5, 10].map((m) => m * power).find((s) => s >= raw * (1 - 1e-12)) ?? 10 * power;
  const values: number[] = [];
  for (let k = Math.ceil(lo / step - 1e-9); k <= Math.floor(hi / step + 1e-9); k++) values.push(k * step);
  return values;
}

/** Values of the chart: at most 2 decimals below 1000, none from 1000 up. */
export const chartValue = (v: number | null | undefined): string =>
  formatNumber(v, { maxDigits: isShown(v) && Math.abs(v) >= 1000 ? 0 : 2 });

const DATE_LABEL_ROOM = 90;

/** Up to six evenly spaced candle positions for date labels, as many as the plot has room for. */
export function dateLabelPositions(n: number, plotWidth = Infinity): number[] {
  if (n <= 0) return [];
  if (n === 1) return [0];
  const count = Math.min(6, n, Math.max(2, Math.floor(plotWidth / DATE_LABEL_ROOM)));
  const positions = Array.from({ length: count }, (_, k) => Math.round((k * (n - 1)) / (count - 1)));
  return [...new Set(positions)];
}

export const dateLabel = (ms: number): string => isoDate(ms);

/** Period starts of s seconds from the first multiple at or after the first candle to the last candle; none when too many. */
export function periodStarts(timestamps: readonly number[], seconds: number, plotWidth: number): number[] {
  const n = timestamps.length;
  if (n === 0 || !(seconds > 0)) return [];
  const p = seconds * 1000;
  const first = Math.ceil(timestamps[0] / p) * p;
  const last = timestamps[n - 1];
  const total = first > last ? 0 : Math.floor((last - first) / p) + 1;
  if (total > Math.min(240, plotWidth / 6)) return [];
  return Array.from({ length: total }, (_, k) => first + k * p);
}

export interface PeriodAt {
  /** The last closed period, which the strategy uses at this close; null when none closed yet. */
  inUse: [number, number] | null;
  /** The period that is still forming; null when the candle closes a period. */
  forming: [number, number] | null;
  /** The forming period started before the data: it is left out. */
  partial: boolean;
  /** The candle's close. */
  close: number;
}

/** Which period of p seconds is in use and which is forming at the close of a candle. */
export function periodAt(openTime: number, intervalSeconds: number, firstOpen: number, seconds: number): PeriodAt {
  const p = seconds * 1000;
  const close = openTime + intervalSeconds * 1000;
  const d = Math.floor(close / p) * p;
  const f = Math.ceil(firstOpen / p) * p;
  return {
    inUse: d - p >= f ? [d - p, d] : null,
    forming: close % p === 0 ? null : [d, d + p],
    partial: d < f,
    close,
  };
}

const sameUtcDay = (a: number, b: number) => isoDate(a) === isoDate(b);

/** "3 Jan 04:00 → 08:00" within one day, else both ends in full. */
export function rangeText([start, end]: [number, number]): string {
  const endsAtMidnight = end % 86_400_000 === 0;
  const endText = sameUtcDay(start, end) && !endsAtMidnight ? hourMinute(end) : dayMonthTime(end);
  return `${dayMonthTime(start)} \u2192 ${endText}`;
}

/** The lines of the tooltip's period block. */
export function periodLines(name: string, at: PeriodAt): string[] {
  const lines = [`${name} candles`];
  lines.push(at.inUse ? `In use ${rangeText(at.inUse)}` : "In use None closed yet");
  if (at.inUse) lines.push(`Closed ${dayMonthTime(at.inUse[1])}, used from that close`);
  if (at.forming) {
    lines.push(`${at.partial ? "Partial, left out" : "Forming"} ${rangeText(at.forming)}`);
    if (!at.partial) lines.push(`Not used until it closes, in ${barsDurationText((at.forming[1] - at.close) / 1000, 1)}`);
  }
  return lines;
}

/** The change from the first value, in percent. */
export function changeSinceFirst(values: readonly (number | null | undefined)[], i: number): number | null {
  const first = values.find(isShown);
  const v = values[i];
  if (!isShown(first) || !isShown(v) || first === 0) return null;
  return ((v - first) / first) * 100;
}

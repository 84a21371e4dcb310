// The texts a candle chart writes: time labels, the export caption and file name, and ruler lines.
import { signMark } from "../../shared/format";
import { formatPrice, formatSignedPercent, utcMinuteText } from "../marketFormat";
import type { LiveCandle } from "../marketTypes";
import { durationText, type Measurement } from "./chartViewport";

/** How many time labels fit under a plot of this width, from 2 to 8. */
export const timeLabelCount = (plotWidth: number): number => Math.max(2, Math.min(8, Math.floor(plotWidth / 130)));

/** The visible indexes that carry a time label, evenly spread, each once. */
export function timeLabelIndexes(visibleCount: number, plotWidth: number): number[] {
  if (visibleCount <= 0) return [];
  const n = timeLabelCount(plotWidth);
  const indexes = Array.from({ length: n }, (_, i) => Math.round(((visibleCount - 1) * i) / (n - 1)));
  return indexes.filter((v, i) => indexes.indexOf(v) === i);
}

/** MM-DD HH:MM for intraday charts, else YY-MM-DD. */
export function timeLabel(openTime: number, intraday: boolean): string {
  const iso = new Date(openTime).toISOString();
  return intraday ? iso.slice(5, 16).replace("T", " ") : iso.slice(2, 10);
}

/** The crosshair's time tag: the minute for intraday charts, else the date. */
export const cursorTime = (openTime: number, intraday: boolean): string =>
  intraday ? utcMinuteText(openTime) : utcMinuteText(openTime).slice(0, 10);

/** "{label} · {first} to {last} UTC · VELMAR" over the visible candles. */
export function pictureCaption(label: string, visible: readonly LiveCandle[]): string {
  const first = visible[0];
  const last = visible[visible.length - 1];
  if (!first || !last) return `${label} · VELMAR`;
  return `${label} · ${utcMinuteText(first.openTime)} to ${utcMinuteText(last.openTime)} UTC · VELMAR`;
}

/** "BTCUSDT 1h 2024-03-01 to 2024-03-08" over the visible candles. */
export function candlesFileName(symbol: string, interval: string, visible: readonly LiveCandle[]): string {
  const day = (c: LiveCandle | undefined) => (c ? utcMinuteText(c.openTime).slice(0, 10) : "");
  return [symbol, interval, day(visible[0]), "to", day(visible[visible.length - 1])].join(" ");
}

/** The two lines of a ruler: the signed change with its percent, then the candles and the time between. */
export function rulerLines(m: Measurement): [string, string] {
  const change = `${signMark(m.change)}${formatPrice(Math.abs(m.change))}`;
  return [`${change}  ${formatSignedPercent(m.percent)}`, `${m.points} candles · ${durationText(m.ms)}`];
}

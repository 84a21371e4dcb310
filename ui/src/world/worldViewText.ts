// What the World data views write about a series, a publisher and an event: the quote lines, the
// changes and values of the blocks, the status badge, the event rows and the next-event line.
//
//   seriesChanges(series)        // the last 24 differences, each dated by its later point
//   eventValueText(-0.25)        // "−0.25 bp"
import { isShown, signMark, utcMinute } from "../shared/format";
import { directionOf, formatSignedPercent, type Direction } from "../market/marketFormat";
import type { SeriesPoint, WorldEvent, WorldSeries, WorldSource } from "./worldData";
import { formatWorldChange, formatWorldValue, worldDateText } from "./worldDataModel";

/** Points the Changes block takes differences over, and the rows of the Values table. */
export const changesWindow = 25;
export const valueRows = 36;

export interface StatusBadge {
  text: string;
  status: WorldSource["status"];
  tooltip: string;
}

const badgeTexts: Record<WorldSource["status"], string> = { ok: "Checked", stale: "Last good data", failed: "No data" };

/** "Checked", "Last good data" or "No data"; the tooltip is the check time, or the problems one a line. */
export function statusBadge(source: WorldSource): StatusBadge {
  const status = source.status in badgeTexts ? source.status : "failed";
  const tooltip = status === "ok" ? `Every check passed on ${utcMinute(source.checkedAt)} UTC` : source.problems.join("\n");
  return { text: badgeTexts[status], status, tooltip };
}

/** The publisher's name, else the series' own source id. */
export const publisherName = (series: WorldSeries, source: WorldSource | null | undefined): string => source?.name ?? series.sourceId;

/** A signed line of the quote with its tone. */
export interface ToneLine {
  text: string;
  tone: Direction;
}

const withPercent = (change: string, pct: number | null) => (pct !== null && isShown(pct) ? `${change} · ${formatSignedPercent(pct)}` : change);

/** "vs {date} {change} · {percent}" against the previous value, or null without one. */
export function previousLine(series: WorldSeries): ToneLine | null {
  const f = series.figures;
  if (!f.previous) return null;
  const change = formatWorldChange(f.change, f.inPoints);
  return { text: `vs ${worldDateText(f.previous.time, series.frequency)} ${withPercent(change, f.changePct)}`, tone: directionOf(f.change) };
}

/** "vs a year earlier {change} · {percent}", or null without a year-ago value. */
export function yearLine(series: WorldSeries): ToneLine | null {
  const f = series.figures;
  if (!f.yearAgo) return null;
  const change = formatWorldChange(f.yearChange, f.inPoints);
  return { text: `vs a year earlier ${withPercent(change, f.yearChangePct)}`, tone: directionOf(f.yearChange) };
}

/** "{value} · {date}", or "—" for no point. */
export const pointText = (point: SeriesPoint | null, series: WorldSeries): string =>
  point ? `${formatWorldValue(point.value)} · ${worldDateText(point.time, series.frequency)}` : "—";

export interface Difference {
  time: number;
  change: number;
}

/** Over the last 25 points, each value minus the one before it, dated by the later point. */
export function seriesChanges(series: WorldSeries): Difference[] {
  const points = series.points.slice(-changesWindow);
  return points.slice(1).map((p, i) => ({ time: p.time, change: p.value - points[i].value }));
}

export interface ValueRow {
  time: number;
  value: number;
  /** Against the next older row; null for the oldest row shown. */
  change: number | null;
}

/** The last 36 points, newest first, each with its change from the next older row shown. */
export function seriesValueRows(series: WorldSeries): ValueRow[] {
  const points = series.points.slice(-valueRows);
  return points.map((p, i) => ({ time: p.time, value: p.value, change: i === 0 ? null : p.value - points[i - 1].value })).reverse();
}

/** "{title}, {unit}": the chart's name. */
export const chartLabel = (series: WorldSeries): string => `${series.title}, ${series.unit}`;

/** "{n} values · {frequency}", or how a series of changes holds its values. */
export function chartHint(series: WorldSeries): string {
  const how = series.frequency === "changes" ? "each value holds until the next change" : series.frequency;
  return `${series.points.length} values · ${how}`;
}

/** The date alone for an all-day event, else "YYYY-MM-DD HH:MM UTC". */
export const eventTimeText = (event: Pick<WorldEvent, "time" | "allDay">): string =>
  event.allDay ? utcMinute(event.time).slice(0, 10) : `${utcMinute(event.time)} UTC`;

// The shortest decimal that reads back as the number, never in exponent form.
function plainDecimal(v: number): string {
  const text = String(v);
  return /e/i.test(text) ? v.toLocaleString("en-US", { useGrouping: false, maximumFractionDigits: 20 }) : text;
}

/** "+", the minus sign or nothing, the size in plain decimal, then " bp". */
export const eventValueText = (value: number): string => `${signMark(value)}${plainDecimal(Math.abs(value))} bp`;

/** "Next, {title} · {detail} · {time} UTC". */
export function nextEventLine(event: Pick<WorldEvent, "title" | "detail" | "time">): string {
  const detail = event.detail ? ` · ${event.detail}` : "";
  return `Next, ${event.title}${detail} · ${utcMinute(event.time)} UTC`;
}

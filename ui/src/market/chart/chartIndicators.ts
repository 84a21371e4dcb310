// The indicator lists of the charts (what each chart asks the core to compute), kept per chart key,
// and the arithmetic of drawing the answers: legends, line paths and pane ranges.
//
//   cleanIndicatorRequest({ kind: "bollinger", period: 1, deviations: 2.04 })   // period 2, deviations 2
//   linePath(values, start, end, g.x, g.y)
import type { IndicatorLine, IndicatorRequest, IndicatorResult } from "../marketTypes";
import { chartPrefStore } from "./chartPrefs";
import { significant } from "./chartText";

export type IndicatorKind = IndicatorRequest["kind"];

export interface IndicatorField {
  key: string;
  label: string;
  min: number;
  max: number;
  step: number;
}

const periodField = (min = 1): IndicatorField => ({ key: "period", label: "Period", min, max: 500, step: 1 });
const candlesField = (key: string, label: string): IndicatorField => ({ key, label, min: 1, max: 500, step: 1 });

/** The kinds in the order of the add buttons, with their defaults and fields. */
export const indicatorKinds: readonly { kind: IndicatorKind; name: string; request: IndicatorRequest; fields: readonly IndicatorField[] }[] = [
  { kind: "sma", name: "SMA", request: { kind: "sma", period: 20 }, fields: [periodField()] },
  { kind: "ema", name: "EMA", request: { kind: "ema", period: 50 }, fields: [periodField()] },
  {
    kind: "bollinger",
    name: "Bollinger",
    request: { kind: "bollinger", period: 20, deviations: 2 },
    fields: [periodField(2), { key: "deviations", label: "Deviations", min: 0.1, max: 10, step: 0.1 }],
  },
  { kind: "rsi", name: "RSI", request: { kind: "rsi", period: 14 }, fields: [periodField()] },
  {
    kind: "macd",
    name: "MACD",
    request: { kind: "macd", fast: 12, slow: 26, signal: 9 },
    fields: [candlesField("fast", "Fast"), candlesField("slow", "Slow"), candlesField("signal", "Signal")],
  },
];

export const maxIndicators = 8;

export const indicatorKind = (kind: IndicatorKind) => indicatorKinds.find((k) => k.kind === kind)!;

/** The value as a request in range, or null when it is not one: fields rounded to their step and clamped, other keys dropped. */
export function cleanIndicatorRequest(value: unknown): IndicatorRequest | null {
  if (typeof value !== "object" || value === null || Array.isArray(value)) return null;
  const record = value as Record<string, unknown>;
  const spec = indicatorKinds.find((k) => k.kind === record.kind);
  if (!spec) return null;
  const request: Record<string, unknown> = { kind: spec.kind };
  for (const field of spec.fields) {
    const v = record[field.key];
    if (typeof v !== "number" || !Number.isFinite(v)) return null;
    const rounded = field.step === 1 ? Math.round(v) : Math.round(v * 10) / 10;
    request[field.key] = Math.max(field.min, Math.min(field.max, rounded));
  }
  return request as unknown as IndicatorRequest;
}

/** The valid requests of a list, the first 8 of them. */
export function cleanIndicatorRequests(value: unknown): IndicatorRequest[] | null {
  if (!Array.isArray(value)) return null;
  return value
    .map(cleanIndicatorRequest)
    .filter((r): r is IndicatorRequest => r !== null)
    .slice(0, maxIndicators);
}

const indicatorStore = chartPrefStore<IndicatorRequest[]>("velmar.market.chart.indicators.v1", cleanIndicatorRequests, []);

/** The chart's stored list; empty without a key. */
export const indicatorRequestsOf = (chartKey: string | null | undefined): IndicatorRequest[] => indicatorStore.get(chartKey);

/** Stores the cleaned list (an empty one deletes the entry); without a key nothing happens. */
export const saveIndicatorRequests = (chartKey: string | null | undefined, list: readonly IndicatorRequest[]): void =>
  indicatorStore.set(chartKey, list);

/** How many lower panes the requests reserve: one per RSI or MACD, at most 2. */
export function lowerPaneCount(requests: readonly IndicatorRequest[]): number {
  return Math.min(2, requests.filter((r) => r.kind === "rsi" || r.kind === "macd").length);
}

/** The colour class of indicator i of a chart. */
export const indicatorColour = (i: number): string => `ind-c${i % 6}`;

/** "label  ·  v1  v2" with each line's value at the candle; "—" where it is missing. */
export function indicatorLegend(result: IndicatorResult, index: number): string {
  const values = result.lines.map((line) => significant(line.values[index], 5));
  return [`${result.label}  ·`, ...values].join("  ");
}

const known = (v: number | null | undefined): v is number => typeof v === "number" && Number.isFinite(v);
const tenth = (v: number): number => Math.round(v * 10) / 10;

interface LinePoint {
  i: number;
  x: number;
  y: number;
}

/**
 * The SVG path of the values start..end − 1, points rounded to a tenth of a pixel; a missing value
 * breaks the line. Where points are denser than pixels, each pixel column keeps its first, lowest,
 * highest and last point, which draws the same line.
 */
export function linePath(
  values: readonly (number | null)[],
  start: number,
  end: number,
  x: (i: number) => number,
  y: (v: number) => number,
): string {
  let path = "";
  let gap = true;
  let column = Number.NaN;
  let first: LinePoint | null = null;
  let low: LinePoint | null = null;
  let high: LinePoint | null = null;
  let last: LinePoint | null = null;
  const flush = () => {
    if (!first) return;
    const points = [first, low!, high!, last!].sort((a, b) => a.i - b.i);
    let previous: LinePoint | null = null;
    for (const p of points) {
      if (p === previous) continue;
      path += `${gap ? "M" : "L"}${tenth(p.x)} ${tenth(p.y)}`;
      gap = false;
      previous = p;
    }
    first = low = high = last = null;
  };
  for (let i = start; i < end; i++) {
    const v = values[i];
    if (!known(v)) {
      flush();
      gap = true;
      column = Number.NaN;
      continue;
    }
    const point = { i, x: x(i - start), y: y(v) };
    const at = Math.floor(point.x);
    if (at !== column || !first) {
      flush();
      column = at;
      first = low = high = last = point;
      continue;
    }
    if (point.y < low!.y) low = point;
    if (point.y > high!.y) high = point;
    last = point;
  }
  flush();
  return path;
}

function hasVisibleValue(lines: readonly IndicatorLine[], start: number, end: number): boolean {
  return lines.some((line) => {
    for (let i = start; i < end; i++) if (known(line.values[i])) return true;
    return false;
  });
}

/**
 * The pane's value range over the visible candles: the fixed bounds when given, else the range
 * of the finite values widened to every level (and to 0 for columns); null when there is no value.
 */
export function paneRange(
  lines: readonly IndicatorLine[],
  start: number,
  end: number,
  bounds: readonly [number, number] | null,
  levels: readonly number[],
): [number, number] | null {
  if (bounds) return [bounds[0], bounds[1]];
  let low = Number.POSITIVE_INFINITY;
  let high = Number.NEGATIVE_INFINITY;
  for (const line of lines)
    for (let i = start; i < end; i++) {
      const v = line.values[i];
      if (!known(v)) continue;
      if (v < low) low = v;
      if (v > high) high = v;
    }
  if (low > high) return null;
  for (const level of levels) {
    low = Math.min(low, level);
    high = Math.max(high, level);
  }
  if (lines.some((line) => line.style === "columns")) {
    low = Math.min(low, 0);
    high = Math.max(high, 0);
  }
  return [low, high];
}

/** The results of one pane kind, each with its place in the chart's list (its colour). */
export function placedResults(indicators: readonly IndicatorResult[], pane: "price" | "lower"): { result: IndicatorResult; i: number }[] {
  return indicators.map((result, i) => ({ result, i })).filter(({ result }) => result.pane === pane);
}

/** The lower results that get a pane: the first ones in list order, as many as there are panes. */
export const lowerPaneResults = (indicators: readonly IndicatorResult[], panes: number) => placedResults(indicators, "lower").slice(0, panes);

export type PaneContent = { empty: true; text: string } | { empty: false; range: [number, number] };

/**
 * What a lower pane shows over the visible candles. Fixed bounds give a range even before any
 * value is known, so the pane is judged empty by its values, not by its range.
 */
export function paneContent(result: IndicatorResult, start: number, end: number): PaneContent {
  const range = paneRange(result.lines, start, end, result.bounds, result.levels);
  if (!range || !hasVisibleValue(result.lines, start, end)) return { empty: true, text: `${result.label} needs more candles` };
  return { empty: false, range };
}

/** The height a pane's axis label takes (CandleChart.css: .ind-axis is 10 px type). */
export const AXIS_LABEL_ROOM = 11;

/** Whether labels at these heights in a pane can all be written without two of them overlapping. */
export function axisLabelsFit(ys: readonly number[], room = AXIS_LABEL_ROOM): boolean {
  const sorted = [...ys].sort((a, b) => a - b);
  return sorted.every((y, i) => i === 0 || y - sorted[i - 1] >= room);
}

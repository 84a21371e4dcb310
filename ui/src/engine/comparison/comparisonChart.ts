// Geometry of the comparison chart: each market's equity rebased to 100 on one time axis.
import type { ComparisonRow } from "./comparison";
import { rowColour } from "./comparison";

export const CHART_WIDTH = 1000;
export const CHART_HEIGHT = 240;
export const CHART_PAD = 8;
const MAX_POINTS = 1000;

export interface ComparisonCurve {
  symbol: string;
  colour: string;
  /** SVG points "x,y x,y …" in the view box. */
  points: string;
  final: number;
}

export interface ComparisonChartModel {
  curves: ComparisonCurve[];
  min: number;
  max: number;
  /** y of the base line at 100. */
  baseY: number;
  firstTime: number;
  lastTime: number;
}

interface Series {
  symbol: string;
  colour: string;
  times: number[];
  values: number[];
}

/** The rows whose run has two or more equity values with a usable first value, rebased to 100. */
function rebased(rows: readonly ComparisonRow[]): Series[] {
  const out: Series[] = [];
  rows.forEach((row, index) => {
    const equity = row.run?.equity;
    const times = row.run?.timestamps;
    if (!equity || !times || equity.length < 2) return;
    const first = equity[0];
    if (typeof first !== "number" || !Number.isFinite(first) || first === 0) return;
    const pointTimes: number[] = [];
    const values: number[] = [];
    equity.forEach((v, i) => {
      if (typeof v === "number" && Number.isFinite(v) && Number.isFinite(times[i])) {
        pointTimes.push(times[i]);
        values.push((v / first) * 100);
      }
    });
    if (values.length >= 2) out.push({ symbol: row.symbol, colour: rowColour(index), times: pointTimes, values });
  });
  return out;
}

/** Every k-th index, k = max(1, floor(n / 1000)), and always the last one. */
export function sampledIndexes(n: number): number[] {
  const k = Math.max(1, Math.floor(n / MAX_POINTS));
  const indexes: number[] = [];
  for (let i = 0; i < n; i += k) indexes.push(i);
  if (n > 0 && indexes[indexes.length - 1] !== n - 1) indexes.push(n - 1);
  return indexes;
}

/** The chart's curves, or null when no row has a run to draw. */
export function comparisonChart(rows: readonly ComparisonRow[]): ComparisonChartModel | null {
  const series = rebased(rows);
  if (series.length === 0) return null;
  let firstTime = Infinity;
  let lastTime = -Infinity;
  let min = 100;
  let max = 100;
  for (const s of series) {
    firstTime = Math.min(firstTime, s.times[0]);
    lastTime = Math.max(lastTime, s.times[s.times.length - 1]);
    for (const v of s.values) {
      if (v < min) min = v;
      if (v > max) max = v;
    }
  }
  const timeSpan = lastTime - firstTime || 1;
  const valueSpan = max - min || 1;
  const plotW = CHART_WIDTH - 2 * CHART_PAD;
  const plotH = CHART_HEIGHT - 2 * CHART_PAD;
  const x = (t: number) => CHART_PAD + ((t - firstTime) / timeSpan) * plotW;
  const y = (v: number) => CHART_PAD + (1 - (v - min) / valueSpan) * plotH;
  const r = (n: number) => Math.round(n * 100) / 100;
  const curves = series.map((s) => ({
    symbol: s.symbol,
    colour: s.colour,
    points: sampledIndexes(s.values.length)
      .map((i) => `${r(x(s.times[i]))},${r(y(s.values[i]))}`)
      .join(" "),
    final: s.values[s.values.length - 1],
  }));
  return { curves, min, max, baseY: r(y(100)), firstTime, lastTime };
}

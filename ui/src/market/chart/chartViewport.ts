// The arithmetic behind every market chart: which candles are visible (a span and an offset counted
// from the newest candle), how zoom and pan change them, how values map to pixels, measurements
// between two points, duration texts and searches on sorted time lists.
//
//   const view = zoomView(fullView, 500, 1 / zoomStep, 1);   // {span: 400, offset: 0}
//   const [start, end] = visibleRange(view, 500);             // [100, 500)
//   const scale = valueScale("linear", low, high, 0, 300, 0.04, null);
import { MINUS, MISSING } from "../../shared/format";

/** The visible candles: `span` of them, with `offset` newer candles to their right. */
export interface ChartView {
  span: number;
  offset: number;
}

/** Everything, newest at the right. */
export const fullView: ChartView = { span: Number.POSITIVE_INFINITY, offset: 0 };

/** Fewest visible candles (fewer only when the series has fewer). */
export const minSpan = 10;
/** One key press or one wheel notch. */
export const zoomStep = 1.25;
export const minStretch = 0.05;
export const maxStretch = 20;
/** Pixels of drag for a factor of e in the exponential zoom and stretch. */
export const dragDivisor = 200;

const candleCount = (n: number): number => (Number.isFinite(n) && n > 0 ? Math.floor(n) : 0);

function clampSpan(span: number, n: number): number {
  const wanted = Number.isNaN(span) ? n : Math.round(span);
  return Math.max(Math.min(minSpan, n), Math.min(n, wanted));
}

/** The view made valid for n candles; a stored view stays usable when candles come and go. */
export function clampView(view: ChartView, n: number): ChartView {
  const count = candleCount(n);
  const span = clampSpan(view.span, count);
  const offset = Number.isNaN(view.offset) ? 0 : Math.round(view.offset);
  return { span, offset: Math.max(0, Math.min(count - span, offset)) };
}

/** The visible candle indexes [start, end). */
export function visibleRange(view: ChartView, n: number): [number, number] {
  const count = candleCount(n);
  const { span, offset } = clampView(view, count);
  return [count - offset - span, count - offset];
}

export function showsAll(view: ChartView, n: number): boolean {
  return clampView(view, n).span >= candleCount(n);
}

/** Zooms by `factor` around the anchor (a fraction of the visible width, 1 = right edge), keeping the candle under it in place. */
export function zoomView(view: ChartView, n: number, factor: number, anchor: number): ChartView {
  const count = candleCount(n);
  const clamped = clampView(view, count);
  const start = count - clamped.offset - clamped.span;
  const at = Number.isNaN(anchor) ? 1 : Math.max(0, Math.min(1, anchor));
  const focus = start + at * clamped.span;
  const span = clampSpan(clamped.span * factor, count);
  const newStart = Math.round(focus - at * span);
  return clampView({ span, offset: count - newStart - span }, count);
}

/** Moves the view by `delta` candles; positive delta moves towards older candles. */
export function panView(view: ChartView, n: number, delta: number): ChartView {
  const clamped = clampView(view, n);
  return clampView({ span: clamped.span, offset: clamped.offset + delta }, n);
}

/** The value-scale stretch after a vertical drag of dy pixels. */
export function stretchFactor(startStretch: number, dy: number): number {
  return Math.max(minStretch, Math.min(maxStretch, startStretch * Math.exp(dy / dragDivisor)));
}

/** Dragging the time scale to the right narrows the span, anchored at the right edge. */
export function zoomByTimeDrag(startView: ChartView, n: number, dx: number): ChartView {
  return zoomView(startView, n, Math.exp(-dx / dragDivisor), 1);
}

export function isPositive(x: unknown): x is number {
  return typeof x === "number" && Number.isFinite(x) && x > 0;
}

export type ScaleMode = "linear" | "log" | "percent";

export interface ValueScale {
  min: number;
  max: number;
  /** Value to pixels. */
  y(v: number): number;
  /** Pixels to value. */
  value(px: number): number;
  /** k tick values, top to bottom. */
  levels(k: number): number[];
}

// The range [a, b] widened (s > 1) or narrowed (s < 1) about its centre.
function stretched(a: number, b: number, s: number): [number, number] {
  if (s === 1) return [a, b];
  const centre = (a + b) / 2;
  const half = ((b - a) / 2) * s;
  return [centre - half, centre + half];
}

const nonZero = (...candidates: number[]): number => candidates.find((c) => c !== 0 && Number.isFinite(c)) ?? 1;

function levelsOf(top: number, range: number, k: number, map: (v: number) => number): number[] {
  const count = Number.isFinite(k) && k > 0 ? Math.floor(k) : 0;
  return Array.from({ length: count }, (_, i) => map(top - (range * (i + 0.5)) / count));
}

/**
 * Maps values between low and high to pixels between top and bottom, widened by `margin` (a
 * fraction of the range). "log" needs a positive low and no bounds, else the mapping is linear;
 * "percent" maps linearly (only its labels differ). Given bounds replace the widened limits.
 */
export function valueScale(
  mode: ScaleMode,
  low: number,
  high: number,
  top: number,
  bottom: number,
  margin: number,
  bounds: readonly [number, number] | null | undefined,
  stretch = 1,
): ValueScale {
  const height = nonZero(bottom - top);
  if (mode === "log" && !bounds && isPositive(low) && isPositive(high)) {
    const lo = Math.log(low);
    const hi = Math.log(high);
    const widen = nonZero(hi - lo, Math.abs(hi)) * margin;
    const [m, M] = stretched(lo - widen, hi + widen, stretch);
    const r = nonZero(M - m);
    return {
      min: Math.exp(m),
      max: Math.exp(M),
      y: (v) => top + ((M - Math.log(v)) / r) * (bottom - top),
      value: (px) => Math.exp(M - ((px - top) / height) * r),
      levels: (k) => levelsOf(M, r, k, Math.exp),
    };
  }
  const [a, b] = Number.isFinite(low) && Number.isFinite(high) ? [low, high] : [0, 0];
  const g = nonZero(b - a, Math.abs(b)) * margin;
  const [min, max] = stretched(bounds?.[0] ?? a - g, bounds?.[1] ?? b + g, stretch);
  const r = nonZero(max - min);
  return {
    min,
    max,
    y: (v) => top + ((max - v) / r) * (bottom - top),
    value: (px) => max - ((px - top) / height) * r,
    levels: (k) => levelsOf(max, r, k, (v) => v),
  };
}

/** (v / base − 1) × 100, or null when base is 0 or either is not finite. */
export function percentChange(base: number, v: number): number | null {
  if (!Number.isFinite(base) || base === 0 || !Number.isFinite(v)) return null;
  return (v / base - 1) * 100;
}

export interface MeasurePoint {
  index: number;
  value: number;
  time: number;
}

export interface Measurement {
  change: number;
  percent: number | null;
  points: number;
  ms: number;
}

export function measureBetween(from: MeasurePoint, to: MeasurePoint): Measurement {
  return {
    change: to.value - from.value,
    percent: percentChange(from.value, to.value),
    points: to.index - from.index,
    ms: to.time - from.time,
  };
}

const durationUnits: readonly [string, number][] = [
  ["y", 525_600],
  ["d", 1_440],
  ["h", 60],
  ["m", 1],
];

/** The two largest units of a duration, to the minute: 1h 30m, 1y 35d, 0m; negative with U+2212. */
export function durationText(ms: number): string {
  if (!Number.isFinite(ms)) return MISSING;
  let minutes = Math.round(Math.abs(ms) / 60_000);
  const counts = durationUnits.map(([, size]) => {
    const count = Math.floor(minutes / size);
    minutes -= count * size;
    return count;
  });
  const first = counts.findIndex((c) => c > 0);
  if (first < 0) return "0m";
  const text = [first, first + 1]
    .filter((i) => i < counts.length && counts[i] > 0)
    .map((i) => `${counts[i]}${durationUnits[i][0]}`)
    .join(" ");
  return ms < 0 ? `${MINUS}${text}` : text;
}

// The first index whose time is at least t (times.length when none).
function lowerBound(times: readonly number[], t: number): number {
  let lo = 0;
  let hi = times.length;
  while (lo < hi) {
    const mid = (lo + hi) >>> 1;
    if (times[mid] < t) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

/** The last index whose time is at most t, or −1. */
export function lastAtOrBefore(times: readonly number[], t: number): number {
  let lo = 0;
  let hi = times.length;
  while (lo < hi) {
    const mid = (lo + hi) >>> 1;
    if (times[mid] <= t) lo = mid + 1;
    else hi = mid;
  }
  return lo - 1;
}

/** The index of the time nearest to t, the earlier one on a tie; 0 for an empty list. */
export function nearestIndex(times: readonly number[], t: number): number {
  const i = lowerBound(times, t);
  if (i === 0) return 0;
  if (i === times.length) return times.length - 1;
  return t - times[i - 1] <= times[i] - t ? i - 1 : i;
}

export interface PlotMap {
  left: number;
  right: number;
  top: number;
  valueBottom: number;
  plotBottom: number;
}

/** Which axis lies under a point: the value scale at the right, the time scale at the bottom. */
export function axisZoneAt(plot: PlotMap, x: number, y: number): "value" | "time" | null {
  if (x > plot.right && y >= plot.top && y <= plot.valueBottom) return "value";
  if (y > plot.plotBottom && x >= plot.left && x <= plot.right) return "time";
  return null;
}

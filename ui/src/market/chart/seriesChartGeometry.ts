// Layout of the single-series chart: plot box, value scale, x by timestamp, and the runs of known
// values to draw as lines.
import { valueScale, type ScaleMode, type ValueScale } from "./chartViewport";

/** The unit of a series value, tagged by kind. */
export interface SeriesUnit {
  kind: string;
  currency?: string;
  name?: string;
}

/** The parts of a series the chart reads. */
export interface ChartSeries {
  unit?: SeriesUnit;
  alignment: { timestamps: readonly number[] };
  values: readonly (number | null)[];
}

export interface Point {
  x: number;
  y: number;
}

export interface SeriesChartGeometry extends ValueScale {
  /** The lowest value of the series. */
  low: number;
  left: number;
  right: number;
  top: number;
  bottom: number;
  /** The first and last timestamps. */
  first: number;
  last: number;
  /** Timestamp to pixels. */
  x(time: number): number;
  /** Runs of consecutive known values. */
  segments: Point[][];
}

const known = (v: number | null | undefined): v is number => typeof v === "number" && Number.isFinite(v);

/** The geometry of a series in a width × height box, or null when it has no finite value. */
export function seriesChartGeometry(
  series: ChartSeries,
  width: number,
  height: number,
  bounds: readonly [number, number] | null | undefined,
  mode: ScaleMode = "linear",
  stretch = 1,
): SeriesChartGeometry | null {
  const times = series.alignment.timestamps;
  const count = Math.min(times.length, series.values.length);
  let low = Number.POSITIVE_INFINITY;
  let high = Number.NEGATIVE_INFINITY;
  for (let i = 0; i < count; i++) {
    const v = series.values[i];
    if (!known(v)) continue;
    low = Math.min(low, v);
    high = Math.max(high, v);
  }
  if (low > high) return null;

  const left = 10;
  const right = Math.max(30, width - 70);
  const top = 14;
  const bottom = Math.max(30, height - 30);
  const scale = valueScale(mode, low, high, top, bottom, 0.08, bounds, stretch);
  const first = times[0];
  const last = times[count - 1];
  const x = (time: number) => (last === first ? (left + right) / 2 : left + ((time - first) / (last - first)) * (right - left));

  const segments: Point[][] = [];
  let run: Point[] = [];
  for (let i = 0; i < count; i++) {
    const v = series.values[i];
    if (known(v)) {
      run.push({ x: x(times[i]), y: scale.y(v) });
    } else if (run.length > 0) {
      segments.push(run);
      run = [];
    }
  }
  if (run.length > 0) segments.push(run);

  return { ...scale, low, left, right, top, bottom, first, last, x, segments };
}

/** The text after a value: the unit's currency, else its name, else its kind. */
export function unitLabel(unit: SeriesUnit | null | undefined): string {
  return unit?.currency || unit?.name || unit?.kind || "";
}

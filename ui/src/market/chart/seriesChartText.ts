// The texts of the single-series chart: its readout, value axis, time axis, signed changes and
// rulers.
//
//   seriesAxisText(12_345_678)      // "1.235e+7"
//   seriesTimeIndexes(100, 480)     // [0, 50, 99]: three texts under a 480 px plot
import { isShown, MISSING, signMark } from "../../shared/format";
import { formatSignedPercent } from "../marketFormat";
import { significant } from "./chartText";
import { durationText, percentChange, type Measurement, type ScaleMode } from "./chartViewport";

const day = 86_400_000;
/** The plot width each time text takes. */
const timeTextWidth = 160;

const readoutFormat = new Intl.NumberFormat("en-US", { maximumSignificantDigits: 10 });
const changeFormat = new Intl.NumberFormat("en-US", { maximumSignificantDigits: 6 });

/** The readout's value: grouped en-US digits, at most 10 significant. */
export const readoutValueText = (v: number): string => (isShown(v) ? readoutFormat.format(v === 0 ? 0 : v) : MISSING);

/** A value on the axis: exponent form with three decimals below 0.001 or from 10,000,000 on, else 6 significant digits without grouping. */
export function seriesAxisText(v: number): string {
  if (!isShown(v)) return MISSING;
  const size = Math.abs(v);
  if (v !== 0 && (size < 0.001 || size >= 10_000_000)) return v.toExponential(3);
  return significant(v, 6);
}

/** A value's axis text on the scale: the signed percent change from the base on the percent scale. */
export const seriesScaleText = (v: number, mode: ScaleMode, base: number): string =>
  mode === "percent" ? formatSignedPercent(percentChange(base, v)) : seriesAxisText(v);

/** "+", the minus sign or nothing, then the size in grouped digits, at most 6 significant. */
export const signedChangeText = (v: number): string => (isShown(v) ? `${signMark(v)}${changeFormat.format(Math.abs(v))}` : MISSING);

/** The readout's time: "2024-03-01 00:00:00 UTC". */
export const readoutTimeText = (time: number): string => {
  if (!isShown(time)) return MISSING;
  return new Date(time).toISOString().replace("T", " ").replace(/\.000Z$/, " UTC");
};

/** The visible indexes under the time texts, evenly spread: one text for each 160 px of plot, at least two. */
export function seriesTimeIndexes(visibleCount: number, plotWidth: number): number[] {
  const count = Math.min(visibleCount, Math.max(2, Math.floor(plotWidth / timeTextWidth)));
  return Array.from({ length: count }, (_, i) => Math.round(((visibleCount - 1) * i) / Math.max(1, count - 1)));
}

/** HH:MM for a series of under a day, else MM-DD. */
export function seriesTimeText(time: number, times: readonly number[]): string {
  const iso = new Date(time).toISOString();
  const short = times.length >= 2 && times[times.length - 1] - times[0] < day;
  return short ? iso.slice(11, 16) : iso.slice(5, 10);
}

/** The two lines of a ruler: the signed change and its percent, then the values and the time between. */
export function seriesRulerLines(m: Measurement): [string, string] {
  return [`${signedChangeText(m.change)}  ${formatSignedPercent(m.percent)}`, `${m.points} values · ${durationText(m.ms)}`];
}

/** The series ends below its first known value. */
export function endsLower(values: readonly (number | null)[]): boolean {
  const first = values.find(isShown);
  const last = values[values.length - 1];
  return first !== undefined && isShown(last) && last < first;
}

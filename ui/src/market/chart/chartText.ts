// Short number texts drawn inside charts: significant digits without grouping, and the value
// labels of the value scale, which read in percent on the percent scale.
import { MISSING } from "../../shared/format";
import { formatSignedPercent } from "../marketFormat";
import { percentChange, type ScaleMode } from "./chartViewport";

const formats = new Map<number, Intl.NumberFormat>();

/** v with at most `digits` significant digits and no thousands separators; "—" when missing. */
export function significant(v: number | null | undefined, digits: number): string {
  if (typeof v !== "number" || !Number.isFinite(v)) return MISSING;
  let format = formats.get(digits);
  if (!format) {
    format = new Intl.NumberFormat("en-US", { maximumSignificantDigits: digits, useGrouping: false });
    formats.set(digits, format);
  }
  return format.format(v === 0 ? 0 : v);
}

/** A value on the chart's scale: the signed change from the base in percent mode, else 6 significant digits. */
export function valueLabel(v: number, mode: ScaleMode, base: number): string {
  return mode === "percent" ? formatSignedPercent(percentChange(base, v)) : significant(v, 6);
}

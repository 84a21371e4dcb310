// The geometry of the terminal's small charts: the slices of a ring chart and the bars of a
// column chart.
import type { Direction } from "../marketFormat";

export interface RingSliceInput {
  tone: Direction;
  label: string;
  value: number;
}

export interface RingSlice extends RingSliceInput {
  /** Of the total of the kept slices, 0..1. */
  share: number;
  /** Along the circumference. */
  length: number;
  /** The lengths of the slices before it. */
  start: number;
}

/** The slices with a finite value above 0, each with its share of their total, its length and its start on the ring. */
export function ringSlices(slices: readonly RingSliceInput[], circumference: number): RingSlice[] {
  const kept = slices.filter((s) => Number.isFinite(s.value) && s.value > 0);
  const total = kept.reduce((sum, s) => sum + s.value, 0);
  let start = 0;
  return kept.map((s) => {
    const share = s.value / total;
    const length = share * circumference;
    const slice = { ...s, share, length, start };
    start += length;
    return slice;
  });
}

export interface ColumnBar {
  value: number;
  /** Percent of the plot width. */
  left: number;
  width: number;
  /** Percent of the plot height, from the top. */
  top: number;
  height: number;
}

export interface ColumnGeometry {
  /** The zero line, percent of the plot height from the top. */
  zero: number;
  bars: ColumnBar[];
}

/** Bars in equal slots, (1 − gap) of a slot wide, standing on the zero line (hanging from it for negative values). */
export function columnGeometry(values: readonly number[], gap = 0.18): ColumnGeometry {
  const clean = values.map((v) => (Number.isFinite(v) ? v : 0));
  const top = Math.max(0, ...clean);
  const bottom = Math.min(0, ...clean);
  const range = top - bottom || 1;
  const zero = (top / range) * 100;
  const slot = 100 / Math.max(1, clean.length);
  const width = slot * (1 - gap);
  const bars = clean.map((value, i) => {
    const height = (Math.abs(value) / range) * 100;
    return { value, left: i * slot + (slot - width) / 2, width, top: value >= 0 ? zero - height : zero, height };
  });
  return { zero, bars };
}

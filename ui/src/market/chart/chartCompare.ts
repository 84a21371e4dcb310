// Other pairs drawn over a chart: each compared line starts on this pair's close at the first
// visible moment both pairs have, and then moves by the other pair's changes.
import type { LiveCandle } from "../marketTypes";

/**
 * One value per visible candle [start, end): the other pair's close at the same open time, scaled
 * so the line starts on this pair's close; null where the other pair has no candle or no positive close.
 */
export function compareValues(
  candles: readonly LiveCandle[],
  other: readonly LiveCandle[],
  start: number,
  end: number,
): (number | null)[] {
  const closes = new Map<number, number>();
  for (const c of other) if (c.close > 0) closes.set(c.openTime, c.close);
  let k: number | null = null;
  const values: (number | null)[] = [];
  for (let i = Math.max(0, start); i < Math.min(end, candles.length); i++) {
    const close = closes.get(candles[i].openTime);
    if (close === undefined) {
      values.push(null);
      continue;
    }
    k ??= candles[i].close / close;
    values.push(close * k);
  }
  return values;
}

/** The change in percent from the first to the last known value, or null with fewer than one. */
export function compareChange(values: readonly (number | null)[]): { pct: number | null; lastIndex: number } {
  const first = values.findIndex((v) => v !== null);
  if (first < 0) return { pct: null, lastIndex: -1 };
  let last = values.length - 1;
  while (values[last] === null) last--;
  const a = values[first]!;
  const b = values[last]!;
  return { pct: a === 0 ? null : (b / a - 1) * 100, lastIndex: last };
}

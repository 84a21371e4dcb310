import { lastAtOrBefore } from "./chartViewport";

export interface CrosshairSyncLineProps {
  /** The time another chart's crosshair is on. */
  time: number | null;
  /** The visible open times. */
  times: readonly number[];
  x: (visibleIndex: number) => number;
  top: number;
  bottom: number;
  /** The end of the last visible candle (its open time + spacing). */
  end: number;
}

/** A vertical line at the candle under another chart's crosshair, when that time is on screen. */
export function CrosshairSyncLine({ time, times, x, top, bottom, end }: CrosshairSyncLineProps) {
  if (time === null || times.length === 0 || time < times[0] || time > end) return null;
  const at = x(lastAtOrBefore(times, time));
  return <line className="chart-sync" x1={at} x2={at} y1={top} y2={bottom} />;
}

// Layout of a candle chart: the plot box, the volume band and up to two lower panes, the value
// scale, and the SVG paths of the candles.
//
//   const g = chartGeometry(visible, 800, 400);
//   const { up, down } = candlePaths(visible, g!, visible.length, "candles");
import type { LiveCandle } from "../marketTypes";
import { isPositive, valueScale, type ScaleMode, type ValueScale } from "./chartViewport";

export const chartLayout = {
  /** Room for the value scale right of the plot. */
  rightMargin: 66,
  /** Room for the time labels under the plot. */
  bottomMargin: 20,
  top: 10,
  left: 6,
  /** Space above the volume band and above each lower pane. */
  gap: 6,
  volumeShare: 0.2,
  paneShare: 0.2,
  maxLowerPanes: 2,
  valueMargin: 0.04,
  minWidth: 106,
  minHeight: 70,
} as const;

export interface PaneBox {
  top: number;
  bottom: number;
}

export interface ChartGeometry extends ValueScale {
  left: number;
  right: number;
  top: number;
  priceBottom: number;
  volumeTop: number;
  bottom: number;
  volumeBottom: number;
  panes: PaneBox[];
  maxVolume: number;
  /** Pixels per candle. */
  step: number;
  /** Candle body width. */
  body: number;
  /** Visible index to the candle's centre x. */
  x(i: number): number;
  /** Quote volume to the y of the volume bar's top. */
  vy(volume: number): number;
  /** x to the visible candle index under it. */
  at(px: number): number;
}

/** The geometry of the visible candles in a width × height box, or null when there is nothing or no room to draw. */
export function chartGeometry(
  candles: readonly LiveCandle[],
  width: number,
  height: number,
  mode: ScaleMode = "linear",
  lowerPanes = 0,
  extra: readonly (number | null)[] = [],
  stretch = 1,
): ChartGeometry | null {
  const count = candles.length;
  if (count === 0 || !(width >= chartLayout.minWidth) || !(height >= chartLayout.minHeight)) return null;
  const { left, top, gap } = chartLayout;
  const right = width - chartLayout.rightMargin;
  const bottom = height - chartLayout.bottomMargin;
  const plotHeight = bottom - top;

  const g = Math.max(0, Math.min(chartLayout.maxLowerPanes, Math.floor(lowerPanes) || 0));
  const paneHeight = chartLayout.paneShare * plotHeight;
  const panesStart = bottom - paneHeight * g;
  const panes = Array.from({ length: g }, (_, i) => ({ top: panesStart + paneHeight * i + gap, bottom: panesStart + paneHeight * (i + 1) }));
  const volumeBottom = g > 0 ? panesStart - gap : bottom;
  const volumeTop = volumeBottom - (volumeBottom - top) * chartLayout.volumeShare;
  const priceBottom = volumeTop - gap;

  let low = Number.POSITIVE_INFINITY;
  let high = Number.NEGATIVE_INFINITY;
  let maxVolume = 0;
  for (const c of candles) {
    if (c.low < low) low = c.low;
    if (c.high > high) high = c.high;
    if (c.quoteVolume > maxVolume) maxVolume = c.quoteVolume;
  }
  for (const v of extra) {
    if (!isPositive(v)) continue;
    if (v < low) low = v;
    if (v > high) high = v;
  }
  const scale = valueScale(mode, low, high, top, priceBottom, chartLayout.valueMargin, null, stretch);

  const step = (right - left) / count;
  const body = Math.max(1, Math.min(14, step * 0.66));
  const bandHeight = volumeBottom - volumeTop;
  return {
    ...scale,
    left,
    right,
    top,
    priceBottom,
    volumeTop,
    bottom,
    volumeBottom,
    panes,
    maxVolume,
    step,
    body,
    x: (i) => left + step * (i + 0.5),
    vy: (volume) => (maxVolume > 0 ? volumeBottom - (volume / maxVolume) * bandHeight : volumeBottom),
    at: (px) => Math.max(0, Math.min(count - 1, Math.floor((px - left) / step))),
  };
}

/** The five tick values of the value scale. */
export const gridLevels = (g: ChartGeometry): number[] => g.levels(5);

export interface CandlePathSet {
  wicks: string;
  bodies: string;
  volume: string;
}

/** Rounded to 0.1 px, so paths stay short and crisp. */
export const px = (v: number): number => Math.round(v * 10) / 10;

// Candles closer together than a pixel share one column: drawn as one candle of their open, high, low, close and largest volume.
function columnCandle(candles: readonly LiveCandle[], from: number, to: number): LiveCandle {
  const first = candles[from];
  if (to - from === 1) return first;
  let high = first.high;
  let low = first.low;
  let quoteVolume = first.quoteVolume;
  for (let i = from + 1; i < to; i++) {
    const c = candles[i];
    if (c.high > high) high = c.high;
    if (c.low < low) low = c.low;
    if (c.quoteVolume > quoteVolume) quoteVolume = c.quoteVolume;
  }
  return { ...first, high, low, close: candles[to - 1].close, quoteVolume };
}

/**
 * The wick, body (or open and close ticks for "bars") and volume paths of the candles from..count − 1,
 * split into up and down candles. Where candles are denser than pixels, those of one pixel column
 * are drawn as one, which looks the same and keeps the paths short.
 */
export function candlePaths(
  candles: readonly LiveCandle[],
  g: ChartGeometry,
  count: number = candles.length,
  type: "candles" | "bars" = "candles",
  from = 0,
): { up: CandlePathSet; down: CandlePathSet } {
  const up = { wicks: "", bodies: "", volume: "" };
  const down = { wicks: "", bodies: "", volume: "" };
  const half = g.body / 2;
  const body = px(g.body);
  const end = Math.min(candles.length, count);
  const dense = g.step < 1;
  for (let i = from; i < end; ) {
    let next = i + 1;
    const column = Math.floor(g.x(i));
    if (dense) while (next < end && Math.floor(g.x(next)) === column) next++;
    const c = columnCandle(candles, i, next);
    const centre = next - i > 1 ? column + 0.5 : g.x(i);
    i = next;
    const set = c.close >= c.open ? up : down;
    const cx = px(centre);
    const l = px(centre - half);
    set.wicks += `M${cx} ${px(g.y(c.high))}V${px(g.y(c.low))}`;
    if (type === "bars") {
      set.wicks += `M${l} ${px(g.y(c.open))}H${cx}M${cx} ${px(g.y(c.close))}H${px(centre + half)}`;
    } else {
      const topY = g.y(Math.max(c.open, c.close));
      const h = Math.max(1, g.y(Math.min(c.open, c.close)) - topY);
      set.bodies += `M${l} ${px(topY)}h${body}v${px(h)}h${-body}Z`;
    }
    const volumeTop = g.vy(c.quoteVolume);
    const volumeHeight = px(g.volumeBottom - volumeTop);
    if (volumeHeight > 0) set.volume += `M${l} ${px(volumeTop)}h${body}v${volumeHeight}h${-body}Z`;
  }
  return { up, down };
}

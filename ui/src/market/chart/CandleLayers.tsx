import { memo } from "react";
import type { LiveCandle } from "../marketTypes";
import { candlePaths, gridLevels, px, type CandlePathSet, type ChartGeometry } from "./chartGeometry";
import type { ChartType } from "./chartPrefs";
import { linePath } from "./chartIndicators";
import { timeLabel, timeLabelIndexes } from "./candleChartText";
import { valueLabel } from "./chartText";
import type { ScaleMode } from "./chartViewport";

export interface GridLayerProps {
  g: ChartGeometry;
  /** The scale the value labels read in, and the base of the percent scale. */
  scale: ScaleMode;
  base: number;
  /** Candle open times of the visible candles. */
  times: readonly number[];
  intraday: boolean;
  height: number;
}

/** The grid with its value labels, the separator above the volume band and the time labels. */
export const GridLayer = memo(function GridLayer({ g, scale, base, times, intraday, height }: GridLayerProps) {
  const labelled = timeLabelIndexes(times.length, g.right - g.left);
  return (
    <g className="candle-axes">
      {gridLevels(g).map((v, i) => {
        const y = px(g.y(v));
        return (
          <g key={i}>
            <line className="candle-grid" x1={g.left} x2={g.right} y1={y} y2={y} />
            <text className="candle-axis" x={g.right + 8} y={y + 3}>
              {valueLabel(v, scale, base)}
            </text>
          </g>
        );
      })}
      <line className="candle-separator" x1={g.left} x2={g.right} y1={g.volumeTop - 3} y2={g.volumeTop - 3} />
      {labelled.map((index, k) => (
        <text
          key={index}
          className="candle-axis candle-time"
          x={g.x(index)}
          y={height - 6}
          textAnchor={k === 0 ? "start" : k === labelled.length - 1 ? "end" : "middle"}
        >
          {timeLabel(times[index], intraday)}
        </text>
      ))}
    </g>
  );
});

export interface CandlesLayerProps {
  g: ChartGeometry;
  /** The visible candles as drawn. */
  candles: readonly LiveCandle[];
  type: ChartType;
  /** The newest held candle is among the visible ones (it is the last of them). */
  newestVisible: boolean;
  clipId: string;
}

function CandleGroup({ set, className, clipId }: { set: CandlePathSet; className: string; clipId: string }) {
  return (
    <g className={className}>
      <path className="candle-volume" d={set.volume} />
      <g clipPath={`url(#${clipId})`}>
        <path className="candle-wick" d={set.wicks} />
        {set.bodies && <path className="candle-body" d={set.bodies} />}
      </g>
    </g>
  );
}

/** The candles (or bars, or the close line) with their volume bars; the newest candle in a group of its own. */
export const CandlesLayer = memo(function CandlesLayer({ g, candles, type, newestVisible, clipId }: CandlesLayerProps) {
  const count = candles.length;
  const older = newestVisible ? count - 1 : count;
  const pathType = type === "bars" ? "bars" : "candles";
  const { up, down } = candlePaths(candles, g, older, pathType);
  const newest = newestVisible ? candles[count - 1] : null;
  const newestPaths = newest ? candlePaths(candles, g, count, pathType, count - 1) : null;
  const newestSet = newest && newestPaths ? (newest.close >= newest.open ? newestPaths.up : newestPaths.down) : null;
  const newestTone = newest && newest.close >= newest.open ? "is-up" : "is-down";

  if (type === "line" || type === "area") {
    const closes = candles.map((c) => c.close);
    const line = linePath(closes, 0, count, g.x, g.y);
    const area = line && `${line}L${px(g.x(count - 1))} ${px(g.priceBottom)}L${px(g.x(0))} ${px(g.priceBottom)}Z`;
    return (
      <g className={`candle-bars is-${type}`}>
        <path className="candle-volume is-up" d={up.volume} />
        <path className="candle-volume is-down" d={down.volume} />
        {newestSet && <path key={newest!.openTime} className={`candle-volume candle-new ${newestTone}`} d={newestSet.volume} />}
        <g clipPath={`url(#${clipId})`}>
          {type === "area" && <path className="candle-area" d={area} />}
          <path className="candle-line" d={line} />
        </g>
      </g>
    );
  }
  return (
    <g className={`candle-bars${type === "hollow" ? " is-hollow" : ""}`}>
      <CandleGroup set={up} className="candle-group is-up" clipId={clipId} />
      <CandleGroup set={down} className="candle-group is-down" clipId={clipId} />
      {newestSet && <CandleGroup key={newest!.openTime} set={newestSet} className={`candle-group ${newestTone} candle-new`} clipId={clipId} />}
    </g>
  );
});

export interface LastPriceProps {
  g: ChartGeometry;
  candle: LiveCandle;
  label: string;
}

/** The newest close across the plot with its tag on the value scale, when it lies in the price area. */
export function LastPrice({ g, candle, label }: LastPriceProps) {
  const y = px(g.y(candle.close));
  if (!(y >= g.top && y <= g.priceBottom)) return null;
  return (
    <g className={`candle-last ${candle.close >= candle.open ? "is-up" : "is-down"}`}>
      <line x1={g.left} x2={g.right} y1={y} y2={y} />
      <rect x={g.right + 2} y={y - 9} width={62} height={18} rx={2} />
      <text x={g.right + 7} y={y + 4}>
        {label}
      </text>
    </g>
  );
}

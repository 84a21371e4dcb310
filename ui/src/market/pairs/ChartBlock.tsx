import type { RefObject } from "react";
import { BlockFrame } from "../board/BlockFrame";
import type { ChartLeaf } from "../board/blockBoard";
import { useChartData } from "../chart/useChartData";
import { directionOf, formatPrice, formatSignedPercent } from "../marketFormat";
import type { ChartInterval, Ticker } from "../marketTypes";
import { isChartInterval } from "../pairSymbol";
import { ChartControls } from "./ChartControls";
import { PairChart } from "./PairChart";

export interface ChartBlockProps {
  leaf: ChartLeaf & { item: string };
  /** The board's current interval, for a chart without its own. */
  interval: ChartInterval;
  board: RefObject<Element | null>;
  ticker: Ticker | null;
  onInterval: (chartId: string, interval: ChartInterval) => void;
}

/** One chart of the pairs board, at its own interval when it has one. */
export function ChartBlock({ leaf, interval, board, ticker, onInterval }: ChartBlockProps) {
  const symbol = leaf.item;
  const shownInterval = isChartInterval(leaf.interval) ? leaf.interval : interval;
  const chart = useChartData(symbol, shownInterval, board);
  const summary = chart.shown?.summary;
  const price = ticker?.last ?? summary?.last;
  const change = ticker ? ticker.changePct : summary?.changePct;
  return (
    <BlockFrame
      name={`${symbol} chart`}
      label={`${symbol} price chart`}
      hasItem
      title={
        <>
          <span className="chart-block-symbol">{symbol}</span>
          {typeof price === "number" && (
            <>
              {" "}
              <span className="chart-block-price">{formatPrice(price)}</span> <span className={`is-${directionOf(change)}`}>{formatSignedPercent(change)}</span>
            </>
          )}
        </>
      }
      aside={<ChartControls interval={shownInterval} onInterval={(next) => onInterval(leaf.id, next)} chart={chart} />}
    >
      <PairChart symbol={symbol} interval={shownInterval} chart={chart} chartId={leaf.id} />
    </BlockFrame>
  );
}

import { useMemo, useRef } from "react";
import { BlockBoardView } from "../board/BlockBoardView";
import { BlockFrame } from "../board/BlockFrame";
import { EmptyChart } from "../board/EmptyChart";
import { setChart, type BlockBoard, type Leaf } from "../board/blockBoard";
import { pairsBlocks } from "../catalog/blockCatalog";
import type { DockControl } from "../catalog/useDock";
import { useChartData } from "../chart/useChartData";
import type { TickerState } from "../marketApi";
import type { ChartInterval } from "../marketTypes";
import { pairStatBlocks } from "../stats/pairStatBlocks";
import { LoadBar } from "../widgets/LoadBar";
import { ChartAlert } from "./ChartAlert";
import { ChartBlock } from "./ChartBlock";
import { QuoteHeader } from "./QuoteHeader";
import { StatusFooter } from "./StatusFooter";
import "./pairsViews.css";

export interface PairsBlocksViewProps {
  board: BlockBoard;
  onBoard: (board: BlockBoard) => void;
  onActivate: (id: string) => void;
  symbol: string;
  name: string | null;
  interval: ChartInterval;
  tickers: TickerState;
  dock: DockControl | null;
  /** Hears the least height the board needs to show every block's figures whole. */
  onNeed?: (height: number) => void;
}

/** The least height of a chart block's candle chart, under its title, readout and tool bar: room for the candles and two indicator panes with their level labels. */
export const CHART_PLOT_NEED = 240;

const priceLabel = pairsBlocks[0].label;

/** The pairs block board: its charts, the current pair's price and statistics blocks, and the status line. */
export function PairsBlocksView({ board, onBoard, onActivate, symbol, name, interval, tickers, dock, onNeed }: PairsBlocksViewProps) {
  const ref = useRef<HTMLElement>(null);
  const chart = useChartData(symbol, interval, ref);
  const ticker = tickers.tickers[symbol] ?? null;
  const tickerAt = tickers.at[symbol] ?? null;
  const stats = pairStatBlocks(chart.shown, ticker, interval);
  const fit = useMemo(() => (onNeed ? { chartNeed: CHART_PLOT_NEED, onNeed } : undefined), [onNeed]);

  const renderLeaf = (leaf: Leaf) => {
    if (leaf.type === "chart") {
      if (leaf.item === null) return <EmptyChart what="pair" />;
      return (
        <ChartBlock
          leaf={{ ...leaf, item: leaf.item }}
          interval={interval}
          board={ref}
          ticker={tickers.tickers[leaf.item] ?? null}
          onInterval={(id, next) => {
            const changed = setChart(board, id, { interval: next });
            if (changed) onBoard(changed);
          }}
        />
      );
    }
    if (leaf.id === "quote") {
      return (
        <BlockFrame name={priceLabel} title={`${priceLabel} · ${symbol}`} className="is-price-block">
          <QuoteHeader symbol={symbol} name={name} interval={interval} chart={chart.shown} ticker={ticker} tickerAt={tickerAt} />
        </BlockFrame>
      );
    }
    const block = stats.find((b) => b.id === leaf.id);
    const catalogLabel = pairsBlocks.find((b) => b.id === leaf.id)?.label ?? leaf.id;
    if (!block) {
      return (
        <BlockFrame name={catalogLabel}>
          <p className="stat-note">{chart.error !== null ? "No figures, the chart did not load." : `Loading ${symbol}…`}</p>
        </BlockFrame>
      );
    }
    return (
      <BlockFrame name={block.title} label={block.label} aside={block.aside} className={block.className}>
        {block.body}
      </BlockFrame>
    );
  };

  return (
    <section ref={ref} className="pairs-blocks-view" aria-label="Market blocks">
      <LoadBar active={chart.loading} />
      <ChartAlert chart={chart} />
      <div className="pairs-board market-body">
        <BlockBoardView board={board} onChange={onBoard} onActivate={onActivate} renderLeaf={renderLeaf} label="Pairs blocks" dock={dock} fit={fit} />
      </div>
      <StatusFooter chart={chart.shown} tickerAt={tickerAt} tickerFailure={tickers.failed[symbol] ?? null} />
    </section>
  );
}

import { useRef } from "react";
import { useChartData } from "../chart/useChartData";
import type { ChartInterval, Ticker } from "../marketTypes";
import { pairStatBlocks } from "../stats/pairStatBlocks";
import { LoadBar } from "../widgets/LoadBar";
import { ChartControls } from "./ChartControls";
import { ChartAlert } from "./ChartAlert";
import { PairChart } from "./PairChart";
import { QuoteHeader } from "./QuoteHeader";
import { StatusFooter } from "./StatusFooter";
import { TerminalPanel } from "./TerminalPanel";
import "./pairsViews.css";

export interface SingleChartViewProps {
  symbol: string;
  name: string | null;
  interval: ChartInterval;
  onInterval: (interval: ChartInterval) => void;
  ticker: Ticker | null;
  tickerAt: number | null;
  tickerFailure: string | null;
}

/** One pair's chart with its quote header, its statistics panels and the status line. */
export function SingleChartView({ symbol, name, interval, onInterval, ticker, tickerAt, tickerFailure }: SingleChartViewProps) {
  const ref = useRef<HTMLElement>(null);
  const chart = useChartData(symbol, interval, ref);
  const blocks = pairStatBlocks(chart.shown, ticker, interval).filter((b) => !b.blocksOnly);
  return (
    <section ref={ref} className="single-chart-view" aria-label="Market chart">
      <LoadBar active={chart.loading} />
      <QuoteHeader symbol={symbol} name={name} interval={interval} chart={chart.shown} ticker={ticker} tickerAt={tickerAt} />
      <ChartAlert chart={chart} />
      <div className="single-chart-grid market-body">
        <TerminalPanel title="Chart" label="Price chart" className="panel-chart" morph="chart" aside={<ChartControls interval={interval} onInterval={onInterval} chart={chart} />}>
          <PairChart symbol={symbol} interval={interval} chart={chart} />
        </TerminalPanel>
        {blocks.map((b, i) => (
          <TerminalPanel key={b.id} title={b.title} label={b.label} aside={b.aside} className={b.className} morph={`panel-${i + 1}`}>
            {b.body}
          </TerminalPanel>
        ))}
      </div>
      <StatusFooter chart={chart.shown} tickerAt={tickerAt} tickerFailure={tickerFailure} />
    </section>
  );
}

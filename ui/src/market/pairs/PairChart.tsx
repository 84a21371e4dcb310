import { CandleChart } from "../chart/CandleChart";
import type { ChartInterval } from "../marketTypes";
import { useOlderCandlesPager } from "../useOlderCandlesPager";
import type { PairChartState } from "./pairChartState";
import "./pairsViews.css";

export interface PairChartProps {
  symbol: string;
  interval: ChartInterval;
  chart: PairChartState;
  /** Keys the chart's indicators and compared pairs. */
  chartId?: string;
}

/** A pair's candle chart with its older candles, or what stands in for it while it loads or after it failed. */
export function PairChart({ symbol, interval, chart, chartId = "main" }: PairChartProps) {
  const shown = chart.shown;
  const history = useOlderCandlesPager(symbol, interval, shown?.candles);
  if (shown) {
    return (
      <CandleChart
        candles={history.candles}
        label={`${symbol} ${interval} candles from Binance`}
        quote={shown.quoteCurrency}
        intraday={interval === "1h" || interval === "4h"}
        lastOpen={shown.lastOpen}
        scaleKey={`pair:${symbol}`}
        indicatorKey={`chart:${chartId}`}
        intervalSeconds={shown.intervalSeconds}
        history={history}
        pair={{ symbol, base: shown.baseCurrency, interval, fetchedAt: shown.fetchedAt }}
      />
    );
  }
  if (chart.error !== null) return <p className="pair-chart-note">{chart.error}</p>;
  return (
    <div className="pair-chart-loading" role="status" aria-live="polite">
      <span className="spinner" aria-hidden="true" />
      Loading {symbol}…
    </div>
  );
}

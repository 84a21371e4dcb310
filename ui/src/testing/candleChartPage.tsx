// The candle chart on a page of its own, for the end-to-end tests: BTCUSDT (or ?symbol=) at 1h
// (or ?interval=), fed by the page's chart cache and an older-candles pager.
import { StrictMode, useRef } from "react";
import { createRoot } from "react-dom/client";
import { CandleChart } from "../market/chart/CandleChart";
import { useChartData } from "../market/chart/useChartData";
import type { ChartInterval } from "../market/marketTypes";
import { useOlderCandlesPager } from "../market/useOlderCandlesPager";
import "../shell/theme.css";
import { themeStore } from "../market/themeStore";
import "./candleChartPage.css";

const params = new URLSearchParams(location.search);
const symbol = params.get("symbol") ?? "BTCUSDT";
const interval = (params.get("interval") ?? "1h") as ChartInterval;

function CandleChartPage() {
  const centre = useRef<HTMLDivElement>(null);
  const data = useChartData(symbol, interval, centre);
  const chart = data.shown;
  const pager = useOlderCandlesPager(symbol, interval, chart?.candles);
  return (
    <main className="market-center chart-test-page" ref={centre}>
      {data.error && <p className="chart-test-error">{data.error}</p>}
      {chart && (
        <CandleChart
          candles={pager.candles}
          label={`${symbol} ${interval} candles from Binance`}
          quote={chart.quoteCurrency}
          intraday={interval === "1h" || interval === "4h"}
          lastOpen={chart.lastOpen}
          scaleKey={`pair:${symbol}`}
          indicatorKey="chart:main"
          intervalSeconds={chart.intervalSeconds}
          history={pager}
          pair={{ symbol, base: chart.baseCurrency, interval, fetchedAt: chart.fetchedAt }}
        />
      )}
    </main>
  );
}

document.documentElement.dataset.theme = themeStore.get().id;
createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <CandleChartPage />
  </StrictMode>,
);

import { utcMinuteText, utcTimeText } from "../marketFormat";
import type { MarketChart } from "../marketTypes";
import { NextRefresh, UtcClock } from "./Clocks";
import { chartRefreshShownMs } from "./quoteFigures";
import "./pairsViews.css";

export interface StatusFooterProps {
  chart: MarketChart | null;
  tickerAt: number | null;
  /** The text of the pair's last failed ticker poll. */
  tickerFailure: string | null;
}

/** Live or paused, the times of the chart and the quotes, the next refresh, the clock and where the data comes from. */
export function StatusFooter({ chart, tickerAt, tickerFailure }: StatusFooterProps) {
  return (
    <footer className="status-footer" data-morph="status">
      <div className="status-line">
        {tickerFailure === null ? (
          <span className="status-live">
            <span className="status-dot" aria-hidden="true" />
            Live
          </span>
        ) : (
          <span className="status-paused" title={tickerFailure}>
            Quotes paused
          </span>
        )}
        {chart && <span>Chart {utcTimeText(chart.fetchedAt)} UTC</span>}
        {tickerAt !== null && <span>Quotes {utcTimeText(tickerAt)} UTC</span>}
        {chart && <NextRefresh from={chart.fetchedAt} every={chartRefreshShownMs} />}
        <UtcClock />
      </div>
      {chart && (
        <p className="status-source">
          {chart.source}. Updated {utcMinuteText(chart.fetchedAt)} UTC{chart.lastOpen ? ", the last candle is still open" : ""}. Backtests in Engine use downloaded, verified
          archives, not these candles.
        </p>
      )}
    </footer>
  );
}

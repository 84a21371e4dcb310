import { candleCloseTime } from "../chart/countdown";
import { directionOf, formatPrice, formatSignedPercent } from "../marketFormat";
import type { ChartInterval, MarketChart, Ticker } from "../marketTypes";
import { intervalSpan } from "../stats/pairStatBlocks";
import { TimeLeft } from "../widgets/TimeLeft";
import { FlashValue } from "./FlashValue";
import { dayStrip, quotePrice } from "./quoteFigures";
import "./pairsViews.css";

export interface QuoteHeaderProps {
  symbol: string;
  name: string | null;
  interval: ChartInterval;
  chart: MarketChart | null;
  ticker: Ticker | null;
  tickerAt: number | null;
}

/** The current pair: its name, its last price, its changes, the open candle's countdown and the 24 hour strip. */
export function QuoteHeader({ symbol, name, interval, chart, ticker, tickerAt }: QuoteHeaderProps) {
  const quote = quotePrice(ticker, tickerAt, chart);
  const last = chart?.lastOpen ? chart.candles[chart.candles.length - 1] : undefined;
  const summary = chart?.summary;
  return (
    <div className="quote-header" data-morph="quote">
      <div className="quote-identity">
        <h2 className="quote-symbol">{symbol}</h2>
        <div className="quote-name">
          {name ?? "Binance spot pair"}
          {chart && ` · ${chart.baseCurrency}/${chart.quoteCurrency}`} · Binance spot
        </div>
      </div>
      {quote && (
        <div className="quote-price">
          <FlashValue value={quote.price}>
            <span className={`quote-price-value is-${quote.tone}`}>{formatPrice(quote.price)}</span>
          </FlashValue>
          <span className="quote-currency">{chart?.quoteCurrency ?? ""}</span>
        </div>
      )}
      <div className="quote-changes">
        {ticker && (
          <span>
            24h <span className={`is-${directionOf(ticker.changePct)}`}>{formatSignedPercent(ticker.changePct)}</span>
          </span>
        )}
        {summary && (
          <span>
            {intervalSpan(interval)} <span className={`is-${directionOf(summary.changePct)}`}>{formatSignedPercent(summary.changePct)}</span>
          </span>
        )}
        {last && chart && (
          <TimeLeft
            target={candleCloseTime(last.openTime, chart.intervalSeconds)}
            label={`${interval} candle closes in`}
            doneText={`${interval} candle closed, updating`}
          />
        )}
      </div>
      {ticker && (
        <dl className="quote-strip" aria-label="24 hour quote">
          {dayStrip(ticker, chart?.baseCurrency ?? null, chart?.quoteCurrency ?? null).map((f, i) => (
            // The volume labels change once the chart names the currencies: keyed by place.
            <div key={i}>
              <dt>{f.label}</dt>
              <dd>{f.value}</dd>
            </div>
          ))}
        </dl>
      )}
    </div>
  );
}

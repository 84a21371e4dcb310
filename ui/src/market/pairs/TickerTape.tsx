import { directionOf, formatPrice, formatSignedPercent } from "../marketFormat";
import type { MarketPair, Ticker } from "../marketTypes";
import "./pairsViews.css";

/** The scrolling tape of the listed pairs' quotes, written twice so that it loops without a seam. */
export function TickerTape({ pairs, tickers }: { pairs: readonly MarketPair[]; tickers: Readonly<Record<string, Ticker>> }) {
  const quoted = pairs.filter((p) => tickers[p.symbol]);
  const items = (copy: number) =>
    quoted.map((p) => {
      const t = tickers[p.symbol];
      return (
        <span key={`${copy}:${p.symbol}`} className="tape-item">
          <strong>{p.symbol}</strong> {formatPrice(t.last)} <span className={`is-${directionOf(t.changePct)}`}>{formatSignedPercent(t.changePct)}</span>
        </span>
      );
    });
  return (
    <div className="ticker-tape" aria-hidden="true" data-morph="tape">
      {quoted.length > 0 && (
        <div className="ticker-tape-track">
          {items(0)}
          {items(1)}
        </div>
      )}
    </div>
  );
}

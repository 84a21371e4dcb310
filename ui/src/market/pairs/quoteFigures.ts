// The figures of the quote header and the status line.
import { directionOf, formatCompact, formatCount, formatPrice, type Direction } from "../marketFormat";
import type { MarketChart, Ticker } from "../marketTypes";
import { formatFixed } from "../../shared/format";

export const chartRefreshShownMs = 60_000;

/** The price to show: the ticker's when it is at least as new as the chart, else the chart's; null without either. */
export function quotePrice(ticker: Ticker | null | undefined, tickerAt: number | null | undefined, chart: MarketChart | null | undefined): { price: number; tone: Direction } | null {
  const tone = directionOf(ticker ? ticker.changePct : chart?.summary?.changePct);
  if (ticker && typeof tickerAt === "number" && (!chart || tickerAt >= chart.fetchedAt)) return { price: ticker.last, tone };
  const price = chart?.summary?.last ?? ticker?.last;
  return typeof price === "number" ? { price, tone } : null;
}

/** Seconds until the chart's next refresh, never below 0. */
export const nextRefreshSeconds = (from: number, every: number, now: number): number => Math.max(0, Math.ceil((from + every - now) / 1000));

/** The ten figures of the 24 hour strip. */
export function dayStrip(ticker: Ticker, base: string | null, quote: string | null): { label: string; value: string }[] {
  const vol = (unit: string | null) => (unit ? `Vol 24h ${unit}` : "Vol 24h");
  return [
    { label: "Bid", value: formatPrice(ticker.bid) },
    { label: "Ask", value: formatPrice(ticker.ask) },
    { label: "Spread", value: typeof ticker.spreadBps === "number" && Number.isFinite(ticker.spreadBps) ? `${formatFixed(ticker.spreadBps, 2)} bp` : "—" },
    { label: "Open 24h", value: formatPrice(ticker.open) },
    { label: "High 24h", value: formatPrice(ticker.high) },
    { label: "Low 24h", value: formatPrice(ticker.low) },
    { label: "VWAP 24h", value: formatPrice(ticker.weightedAvg) },
    { label: vol(base), value: formatCompact(ticker.volume) },
    { label: vol(quote), value: formatCompact(ticker.quoteVolume) },
    { label: "Trades 24h", value: formatCount(ticker.trades) },
  ];
}

// The page's one cache of chart answers, shared by every chart: keyed by symbol and interval, at
// most 40 entries in order of arrival, one request in flight per key. And the pair list, asked
// once per page.
//
//   const chart = await loadChart("BTCUSDT", "1h", false);   // cached when younger than 30 s
import { marketApi, type MarketApi } from "../marketApi";
import type { ChartInterval, MarketChart, MarketPair } from "../marketTypes";
import { pagerKey } from "../olderCandles";

export const chartCacheSize = 40;
/** An entry younger than this answers without asking. */
export const chartFreshMs = 30_000;
/** A visible chart asks again this often. */
export const chartRefreshMs = 60_000;
/** A chart with an open candle asks again this long after that candle closed. */
export const closeRefetchMs = 2_000;

export interface ChartCacheEntry {
  chart: MarketChart;
  /** When it arrived, Unix milliseconds. */
  at: number;
}

export interface ChartCache {
  /** The key's cached chart however old, or null. */
  cached(symbol: string, interval: ChartInterval): MarketChart | null;
  load(symbol: string, interval: ChartInterval, force: boolean): Promise<MarketChart>;
  /** The keys, oldest arrival first. */
  keys(): string[];
}

export function createChartCache(fetchChart: MarketApi["chart"] = marketApi.chart, now: () => number = Date.now): ChartCache {
  const entries = new Map<string, ChartCacheEntry>();
  const inFlight = new Map<string, Promise<MarketChart>>();
  return {
    cached: (symbol, interval) => entries.get(pagerKey(symbol, interval))?.chart ?? null,
    keys: () => [...entries.keys()],
    load(symbol, interval, force) {
      const key = pagerKey(symbol, interval);
      const pending = inFlight.get(key);
      if (pending) return pending;
      const entry = entries.get(key);
      if (!force && entry && now() - entry.at < chartFreshMs) return Promise.resolve(entry.chart);
      const request = fetchChart(symbol, interval).then(
        (chart) => {
          inFlight.delete(key);
          entries.delete(key);
          entries.set(key, { chart, at: now() });
          if (entries.size > chartCacheSize) entries.delete(entries.keys().next().value as string);
          return chart;
        },
        (reason: unknown) => {
          inFlight.delete(key);
          throw reason;
        },
      );
      inFlight.set(key, request);
      return request;
    },
  };
}

export const chartCache = createChartCache();

export const loadChart = (symbol: string, interval: ChartInterval, force: boolean): Promise<MarketChart> =>
  chartCache.load(symbol, interval, force);

/** One shared request for the pair list; a failed one is forgotten so the next caller asks again. */
export function createPairsOnce(fetchPairs: MarketApi["pairs"] = marketApi.pairs): () => Promise<MarketPair[]> {
  let shared: Promise<MarketPair[]> | null = null;
  return () => {
    shared ??= fetchPairs().catch((reason: unknown) => {
      shared = null;
      throw reason;
    });
    return shared;
  };
}

export const pairsOnce = createPairsOnce();

// Loading older candles in front of a chart, one page at a time, up to maxChartCandles. A pager
// belongs to one chart; its state is keyed by symbol and interval, so a chart that switches pair
// or interval starts again without older candles.
//
//   const pager = olderCandlesPager();
//   const view = pager.view("BTCUSDT", "1h", chart.candles);   // view.candles, view.more()
import { marketApi, type MarketApi } from "./marketApi";
import type { ChartInterval, LiveCandle } from "./marketTypes";

/** The pager stops asking once a chart holds this many candles. */
export const maxChartCandles = 10_000;

/** The older list, then the newer candles that open after its last one; the newer list alone when there is no older one. */
export function mergeOlderCandles(older: readonly LiveCandle[], newer: readonly LiveCandle[]): LiveCandle[] {
  const last = older[older.length - 1];
  if (!last) return [...newer];
  return [...older, ...newer.filter((c) => c.openTime > last.openTime)];
}

export interface PagerState {
  /** Symbol and interval joined by "|". */
  key: string;
  /** Oldest first, all before the chart's recent candles. */
  older: LiveCandle[];
  /** Nothing older exists. */
  complete: boolean;
  loading: boolean;
  error: string | null;
}

export interface PagerView {
  candles: LiveCandle[];
  /** Asks for the page before the first candle. */
  more: () => void;
  full: boolean;
  loading: boolean;
  error: string | null;
  /** How many older candles are loaded. */
  extra: number;
}

export interface OlderCandlesPager {
  /** The state of the key, fresh when the held state belongs to another key. */
  state(key: string): PagerState;
  view(symbol: string, interval: ChartInterval, recent: readonly LiveCandle[] | null | undefined): PagerView;
  subscribe(listener: () => void): () => void;
  /** Counts the changes, for change detection. */
  version(): number;
}

export const pagerKey = (symbol: string, interval: string): string => `${symbol}|${interval}`;

const freshState = (key: string): PagerState => ({ key, older: [], complete: false, loading: false, error: null });

const isFull = (state: PagerState, candles: readonly LiveCandle[]): boolean => state.complete || candles.length >= maxChartCandles;

const rejectionText = (reason: unknown): string => (typeof reason === "string" ? reason : reason instanceof Error ? reason.message : String(reason));

/** One chart's pager over the older-candles command. */
export function olderCandlesPager(older: MarketApi["older"] = marketApi.older): OlderCandlesPager {
  let held: PagerState | null = null;
  let inFlight: string | null = null;
  let changes = 0;
  const listeners = new Set<() => void>();
  const state = (key: string) => (held?.key === key ? held : freshState(key));
  const update = (key: string, change: Partial<PagerState>) => {
    held = { ...state(key), ...change };
    changes++;
    for (const listener of [...listeners]) listener();
  };

  async function load(symbol: string, interval: ChartInterval, key: string, before: number) {
    inFlight = key;
    update(key, { loading: true, error: null });
    try {
      const page = await older(symbol, interval, before);
      // The chart moved on to another pair or interval: this page is not its history.
      if (held?.key !== key) return;
      const reachedStart = page.complete || !page.candles.some((c) => c.openTime < before);
      update(key, {
        older: mergeOlderCandles(page.candles, held.older),
        complete: held.complete || reachedStart,
        loading: false,
        error: null,
      });
    } catch (reason) {
      if (held?.key === key) update(key, { loading: false, error: rejectionText(reason) });
    } finally {
      if (inFlight === key) inFlight = null;
    }
  }

  return {
    state,
    version: () => changes,
    subscribe(listener) {
      listeners.add(listener);
      return () => void listeners.delete(listener);
    },
    view(symbol, interval, recent) {
      const key = pagerKey(symbol, interval);
      const current = state(key);
      const candles = mergeOlderCandles(current.older, recent ?? []);
      return {
        candles,
        full: isFull(current, candles),
        loading: current.loading,
        error: current.error,
        extra: current.older.length,
        more() {
          // Read again: this view may be older than the last answer.
          const now = state(key);
          const all = mergeOlderCandles(now.older, recent ?? []);
          if (inFlight === key || isFull(now, all) || all.length === 0) return;
          void load(symbol, interval, key, all[0].openTime);
        },
      };
    },
  };
}

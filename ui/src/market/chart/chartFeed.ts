// What one chart shows of a pair: the cached answer at once, a load on every change of pair or
// interval, a refresh every 60 s while the chart is visible, and a forced refetch 2 s after the
// open candle closes.
//
//   const feed = createChartFeed({ visible: () => chartVisible(frame) });
//   feed.open("BTCUSDT", "1h");   // feed.state().chart, .error, .loading
import type { ChartInterval, MarketChart } from "../marketTypes";
import { rejectionText } from "../../shell/ipc/transport";
import { pagerKey } from "../olderCandles";
import { chartCache, chartRefreshMs, closeRefetchMs, type ChartCache } from "./chartCache";
import { candleCloseTime } from "./countdown";

export interface ChartFeedState {
  chart: MarketChart | null;
  error: string | null;
  loading: boolean;
}

export interface ChartFeedDeps {
  visible: () => boolean;
  cache?: Pick<ChartCache, "cached" | "load">;
  now?: () => number;
}

export interface ChartFeed {
  state(): ChartFeedState;
  /** Shows the pair at the interval; nothing happens when it is already shown. */
  open(symbol: string, interval: ChartInterval): void;
  /** Asks again, bypassing the cache. */
  refresh(): void;
  /** Stops the timers; answers that arrive later are dropped. */
  close(): void;
  subscribe(listener: () => void): () => void;
}

/** The timers' longest delay. */
const maxDelay = 2 ** 31 - 1;

/** How long until the refetch after the open candle closes, or null when there is no such refetch to wait for. */
export function closeRefetchDelay(chart: MarketChart | null, now: number): number | null {
  const last = chart?.lastOpen ? chart.candles[chart.candles.length - 1] : undefined;
  if (!chart || !last) return null;
  const delay = candleCloseTime(last.openTime, chart.intervalSeconds) + closeRefetchMs - now;
  return delay > closeRefetchMs && delay <= maxDelay ? delay : null;
}

export function createChartFeed({ visible, cache = chartCache, now = Date.now }: ChartFeedDeps): ChartFeed {
  let state: ChartFeedState = { chart: null, error: null, loading: false };
  let symbol = "";
  let interval: ChartInterval = "1h";
  let key: string | null = null;
  let refreshTimer: ReturnType<typeof setInterval> | null = null;
  let closeTimer: ReturnType<typeof setTimeout> | null = null;
  const listeners = new Set<() => void>();

  const set = (change: Partial<ChartFeedState>) => {
    const next = { ...state, ...change };
    const closeChanged = next.chart !== state.chart;
    state = next;
    if (closeChanged) armCloseTimer();
    for (const listener of [...listeners]) listener();
  };

  function armCloseTimer() {
    if (closeTimer !== null) clearTimeout(closeTimer);
    closeTimer = null;
    const delay = closeRefetchDelay(state.chart, now());
    if (delay === null || key === null) return;
    closeTimer = setTimeout(() => {
      closeTimer = null;
      if (visible()) tick(true);
    }, delay);
  }

  function tick(force: boolean) {
    if (key === null) return;
    const asked = key;
    set({ loading: true, error: null });
    cache.load(symbol, interval, force).then(
      (chart) => {
        if (key === asked) set({ chart, loading: false });
      },
      (reason: unknown) => {
        if (key === asked) set({ error: rejectionText(reason), loading: false });
      },
    );
  }

  return {
    state: () => state,
    open(nextSymbol, nextInterval) {
      const nextKey = pagerKey(nextSymbol, nextInterval);
      if (nextKey === key) return;
      symbol = nextSymbol;
      interval = nextInterval;
      key = nextKey;
      refreshTimer ??= setInterval(() => {
        if (visible()) tick(false);
      }, chartRefreshMs);
      set({ chart: cache.cached(symbol, interval), error: null, loading: true });
      tick(false);
    },
    refresh: () => tick(true),
    close() {
      key = null;
      if (refreshTimer !== null) clearInterval(refreshTimer);
      if (closeTimer !== null) clearTimeout(closeTimer);
      refreshTimer = closeTimer = null;
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => void listeners.delete(listener);
    },
  };
}

/** The page is visible and the chart's market centre (or the element itself) is rendered. */
export function chartVisible(element: Element | null): boolean {
  if (typeof document === "undefined" || document.visibilityState !== "visible" || !element) return false;
  const centre = element.closest(".market-center") ?? element;
  return centre.isConnected && centre.getClientRects().length > 0;
}

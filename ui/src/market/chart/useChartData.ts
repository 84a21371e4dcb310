import { useEffect, useState, useSyncExternalStore, type RefObject } from "react";
import type { ChartInterval, MarketChart } from "../marketTypes";
import { chartVisible, createChartFeed } from "./chartFeed";

export interface ChartData {
  /** The chart of the current symbol and interval, or null. */
  shown: MarketChart | null;
  error: string | null;
  loading: boolean;
  refresh(): void;
}

/** The chart answer for a pair at an interval, from the page's cache, refreshed while the chart in `frame` is visible. */
export function useChartData(symbol: string, interval: ChartInterval, frame: RefObject<Element | null>): ChartData {
  const [feed] = useState(() => createChartFeed({ visible: () => chartVisible(frame.current) }));
  const state = useSyncExternalStore(feed.subscribe, feed.state);
  useEffect(() => feed.open(symbol, interval), [feed, symbol, interval]);
  useEffect(() => () => feed.close(), [feed]);
  const chart = state.chart;
  return {
    shown: chart && chart.symbol === symbol && chart.interval === interval ? chart : null,
    error: state.error,
    loading: state.loading,
    refresh: feed.refresh,
  };
}

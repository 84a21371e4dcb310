import { useState, useSyncExternalStore } from "react";
import type { ChartInterval, LiveCandle } from "./marketTypes";
import { olderCandlesPager, type PagerView } from "./olderCandles";

/** The chart's older-candles pager; its state lives and dies with the chart. */
export function useOlderCandlesPager(symbol: string, interval: ChartInterval, recent: readonly LiveCandle[] | null | undefined): PagerView {
  const [pager] = useState(() => olderCandlesPager());
  useSyncExternalStore(pager.subscribe, pager.version);
  return pager.view(symbol, interval, recent);
}

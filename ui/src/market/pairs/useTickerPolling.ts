import { useEffect, useMemo, useState, useSyncExternalStore, type RefObject } from "react";
import { chartVisible } from "../chart/chartFeed";
import { tickerBatches, type TickerState } from "../marketApi";
import type { MarketPair } from "../marketTypes";
import { createTickerPoller } from "./tickerPolling";

/** The latest tickers of the listed pairs and the current one, polled while the workspace in `workspace` is visible. */
export function useTickerPolling(pairs: readonly MarketPair[], current: string, workspace: RefObject<Element | null>): TickerState {
  const [poller] = useState(() => createTickerPoller({ visible: () => chartVisible(workspace.current) }));
  const batches = useMemo(() => tickerBatches(pairs, current), [pairs, current]);
  useEffect(() => {
    poller.start();
    return () => poller.stop();
  }, [poller]);
  useEffect(() => poller.setBatches(batches), [poller, batches]);
  return useSyncExternalStore(poller.subscribe, poller.state);
}

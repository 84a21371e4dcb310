import { useEffect, useState, useSyncExternalStore } from "react";
import { worldDataLoader, type WorldDataLoader } from "./worldDataModel";
import { checkEveryMs, createWorldLoading, type WorldLoadingState } from "./worldLoading";

/** The wait for the next check ends this long after its time. */
const waitSlackMs = 50;

export interface WorldDataState extends WorldLoadingState {
  /** The answer's nextCheckAt while it still stands: Refresh waits until then. */
  waitUntil: number | null;
  load(refresh: boolean): void;
}

/** The workspace's World data: loaded at mount, checked every 300,000 ms while mounted, and on Refresh and Retry. */
export function useWorldData(loader: WorldDataLoader = worldDataLoader): WorldDataState {
  const [loading] = useState(() => createWorldLoading(loader));
  const state = useSyncExternalStore(loading.subscribe, loading.get);

  useEffect(() => {
    loading.mount();
    const timer = setInterval(loading.check, checkEveryMs);
    return () => clearInterval(timer);
  }, [loading]);

  const waitUntil = loading.waitUntil();
  useEffect(() => {
    if (waitUntil === null) return;
    const timer = setTimeout(loading.renewClock, Math.max(0, waitUntil - Date.now() + waitSlackMs));
    return () => clearTimeout(timer);
  }, [loading, waitUntil]);

  return { ...state, waitUntil, load: (refresh) => void loading.load(refresh) };
}

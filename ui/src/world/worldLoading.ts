// When a World data workspace asks the core for World data, and with which `refresh`: at mount
// without a kept copy, at once for a shown answer that is stale, on every check of the timer, and
// on Refresh and Retry. Loads never overlap; the failure of a load is kept as the error of the
// first load or of an update over the shown copy.
//
//   const loading = createWorldLoading(worldDataLoader);
//   loading.mount();                   // refresh false when nothing is kept
//   setInterval(loading.check, 300_000);
import { rejectionText } from "../shell/ipc/transport";
import type { WorldData } from "./worldData";
import { isStale, type WorldDataLoader } from "./worldDataModel";

/** How often a mounted workspace looks at the kept copy. */
export const checkEveryMs = 300_000;

export interface WorldLoadingState {
  data: WorldData | null;
  /** A load failed while no copy was kept. */
  loadError: string | null;
  /** A load failed while a copy was kept, which stays on screen. */
  updateError: string | null;
  busy: boolean;
  /** Against this time the answer's nextCheckAt is judged; renewed after each success and when the wait ends. */
  clock: number;
}

export interface WorldLoading {
  get(): WorldLoadingState;
  subscribe(listener: () => void): () => void;
  /** Loads unless a load is running; a load asked for meanwhile is dropped. */
  load(refresh: boolean): Promise<void>;
  /** The first look: without a kept copy, refresh false; a stale kept copy is refreshed. */
  mount(): void;
  /** The timer's look: without a kept copy, refresh false; a stale kept copy, refresh true. */
  check(): void;
  /** The answer's nextCheckAt while it is later than the clock: Refresh waits until then. */
  waitUntil(): number | null;
  /** Renews the clock, which ends a wait that has passed. */
  renewClock(): void;
}

const answerKey = (data: WorldData | null) => (data ? `${data.fetchedAt}|${data.sha256}` : null);

export function createWorldLoading(loader: WorldDataLoader, now: () => number = Date.now): WorldLoading {
  let state: WorldLoadingState = { data: loader.kept(), loadError: null, updateError: null, busy: false, clock: now() };
  let inFlight = false;
  // The answer whose staleness was last looked at: the same answer again asks nothing.
  let looked: string | null = null;
  const listeners = new Set<() => void>();
  const set = (change: Partial<WorldLoadingState>) => {
    state = { ...state, ...change };
    for (const listener of [...listeners]) listener();
  };

  const refreshIfStale = () => {
    const key = answerKey(state.data);
    if (key === looked) return;
    looked = key;
    if (state.data && state.updateError === null && isStale(state.data, now())) void loading.load(true);
  };

  const loading: WorldLoading = {
    get: () => state,
    subscribe(listener) {
      listeners.add(listener);
      return () => void listeners.delete(listener);
    },
    async load(refresh) {
      if (inFlight) return;
      inFlight = true;
      set({ busy: true, loadError: null });
      try {
        const answer = await loader.load(refresh);
        inFlight = false;
        set({ busy: false, data: answer, updateError: null, clock: now() });
        refreshIfStale();
      } catch (reason) {
        inFlight = false;
        const text = rejectionText(reason);
        set(loader.kept() ? { busy: false, updateError: text } : { busy: false, loadError: text });
      }
    },
    mount() {
      if (!loader.kept()) void loading.load(false);
      else refreshIfStale();
    },
    check() {
      const kept = loader.kept();
      if (!kept) void loading.load(false);
      else if (isStale(kept, now())) void loading.load(true);
    },
    waitUntil: () => (state.data !== null && state.data.nextCheckAt > state.clock ? state.data.nextCheckAt : null),
    renewClock: () => set({ clock: now() }),
  };
  return loading;
}

// The ticker poll of the pairs views: every batch at once when the views start, when the batches
// change and on every 15 s tick while the workspace is visible, merged into one ticker state.
//
//   const poller = createTickerPoller({ visible: () => chartVisible(element) });
//   poller.setBatches(tickerBatches(pairs, "BTCUSDT"));   // poller.state().tickers
import { emptyTickerState, marketApi, mergeTickerAnswers, type MarketApi, type TickerState } from "../marketApi";

export const tickerPollMs = 15_000;

export interface TickerPollerDeps {
  visible: () => boolean;
  tickers?: MarketApi["tickers"];
}

export interface TickerPoller {
  state(): TickerState;
  /** Polls at once when the batches differ from the last ones. */
  setBatches(batches: readonly (readonly string[])[]): void;
  /** Starts the timer. */
  start(): void;
  /** Stops the timer; answers still on their way are dropped. */
  stop(): void;
  subscribe(listener: () => void): () => void;
}

const sameBatches = (a: readonly (readonly string[])[], b: readonly (readonly string[])[]) =>
  a.length === b.length && a.every((batch, i) => batch.length === b[i].length && batch.every((s, j) => s === b[i][j]));

export function createTickerPoller({ visible, tickers = marketApi.tickers }: TickerPollerDeps): TickerPoller {
  let state: TickerState = emptyTickerState;
  let batches: readonly (readonly string[])[] = [];
  let started = false;
  let timer: ReturnType<typeof setInterval> | null = null;
  // Each poll, batch change and stop makes the answers still on their way stale.
  let round = 0;
  const listeners = new Set<() => void>();

  function poll() {
    const asked = ++round;
    const polled = batches;
    if (polled.length === 0) return;
    void Promise.allSettled(polled.map((symbols) => tickers(symbols))).then((answers) => {
      if (asked !== round) return;
      state = mergeTickerAnswers(state, polled, answers);
      for (const listener of [...listeners]) listener();
    });
  }

  return {
    state: () => state,
    setBatches(next) {
      if (sameBatches(next, batches)) return;
      batches = next.map((b) => [...b]);
      if (started) poll();
    },
    start() {
      if (started) return;
      started = true;
      poll();
      timer = setInterval(() => {
        if (visible()) poll();
      }, tickerPollMs);
    },
    stop() {
      started = false;
      round++;
      if (timer !== null) clearInterval(timer);
      timer = null;
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => void listeners.delete(listener);
    },
  };
}

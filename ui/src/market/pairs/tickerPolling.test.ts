import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { TickerBatch } from "../marketTypes";
import { tickerFixture } from "../testing/marketFixtures";
import { createTickerPoller, tickerPollMs } from "./tickerPolling";

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

const answer = (symbols: readonly string[], fetchedAt: number, last = 100): TickerBatch => ({
  tickers: symbols.map((s) => tickerFixture(s, { last })),
  source: "fake",
  fetchedAt,
});

describe("ticker polling", () => {
  it("asks for one batch of the current pair alone before the catalog arrives", async () => {
    const tickers = vi.fn(async (symbols: readonly string[]) => answer(symbols, 1));
    const poller = createTickerPoller({ visible: () => true, tickers });
    poller.setBatches([["AVAXUSDT"]]);
    poller.start();
    await vi.advanceTimersByTimeAsync(0);
    expect(tickers.mock.calls).toEqual([[["AVAXUSDT"]]]);
    expect(poller.state().at).toEqual({ AVAXUSDT: 1 });
    poller.stop();
  });

  it("polls every 15 s only while visible", async () => {
    let visible = true;
    const tickers = vi.fn(async (symbols: readonly string[]) => answer(symbols, Date.now()));
    const poller = createTickerPoller({ visible: () => visible, tickers });
    poller.setBatches([["BTCUSDT", "ETHUSDT"]]);
    poller.start();
    await vi.advanceTimersByTimeAsync(tickerPollMs);
    expect(tickers).toHaveBeenCalledTimes(2);
    visible = false;
    await vi.advanceTimersByTimeAsync(tickerPollMs * 3);
    expect(tickers).toHaveBeenCalledTimes(2);
    visible = true;
    await vi.advanceTimersByTimeAsync(tickerPollMs);
    expect(tickers).toHaveBeenCalledTimes(3);
    poller.stop();
    await vi.advanceTimersByTimeAsync(tickerPollMs * 2);
    expect(tickers).toHaveBeenCalledTimes(3);
  });

  it("keeps the last quote of a failed batch and marks it failed", async () => {
    let fail = false;
    const tickers = vi.fn(async (symbols: readonly string[]) => {
      if (fail) throw "Could not reach Binance market data: timeout. Check the internet connection.";
      return answer(symbols, 5, 123);
    });
    const poller = createTickerPoller({ visible: () => true, tickers });
    poller.setBatches([["BTCUSDT"]]);
    poller.start();
    await vi.advanceTimersByTimeAsync(0);
    fail = true;
    await vi.advanceTimersByTimeAsync(tickerPollMs);
    expect(poller.state().tickers.BTCUSDT.last).toBe(123);
    expect(poller.state().failed.BTCUSDT).toMatch(/^Could not reach/);
    poller.stop();
  });

  it("drops answers that arrive after the batches changed", async () => {
    const pending: ((batch: TickerBatch) => void)[] = [];
    const tickers = vi.fn((symbols: readonly string[]) => new Promise<TickerBatch>((resolve) => pending.push(() => resolve(answer(symbols, 9)))));
    const poller = createTickerPoller({ visible: () => true, tickers });
    poller.setBatches([["BTCUSDT"]]);
    poller.start();
    poller.setBatches([["BTCUSDT"], ["AVAXUSDT"]]);
    poller.setBatches([["BTCUSDT"], ["AVAXUSDT"]]);
    expect(tickers).toHaveBeenCalledTimes(3);
    pending[0](answer([], 0));
    await vi.advanceTimersByTimeAsync(0);
    expect(poller.state().tickers).toEqual({});
    pending[1](answer([], 0));
    pending[2](answer([], 0));
    await vi.advanceTimersByTimeAsync(0);
    expect(Object.keys(poller.state().tickers).sort()).toEqual(["AVAXUSDT", "BTCUSDT"]);
    poller.stop();
  });
});

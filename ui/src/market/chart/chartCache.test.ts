import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ChartInterval, LiveCandle, MarketChart, MarketPair } from "../marketTypes";
import { chartCacheSize, createChartCache, createPairsOnce } from "./chartCache";
import { closeRefetchDelay, createChartFeed } from "./chartFeed";

const H = 3_600_000;

function fakeChart(symbol: string, interval: ChartInterval = "1h", over: Partial<MarketChart> = {}): MarketChart {
  const candle: LiveCandle = { openTime: 0, open: 1, high: 1, low: 1, close: 1, volume: 1, quoteVolume: 1, changePct: 0 };
  return {
    symbol,
    interval,
    intervalSeconds: 3600,
    baseCurrency: symbol.replace(/USDT$/, ""),
    quoteCurrency: "USDT",
    candles: [candle],
    lastOpen: false,
    summary: { last: 1, changePct: 0, high: 1, low: 1, quoteVolume: 1 },
    stats: {} as MarketChart["stats"],
    source: "test",
    fetchedAt: 0,
    ...over,
  };
}

/** A market_chart stand-in whose answers the test settles by hand. */
function pendingCharts() {
  const calls: { symbol: string; resolve: (c: MarketChart) => void; reject: (r: unknown) => void }[] = [];
  const fetch = vi.fn(
    (symbol: string, interval: ChartInterval) =>
      new Promise<MarketChart>((resolve, reject) => {
        calls.push({ symbol, resolve: () => resolve(fakeChart(symbol, interval)), reject });
      }),
  );
  return { fetch, calls };
}

describe("chart cache", () => {
  it("shares one request per key, also when forced", async () => {
    const { fetch, calls } = pendingCharts();
    const cache = createChartCache(fetch, () => 0);
    const a = cache.load("BTCUSDT", "1h", false);
    const b = cache.load("BTCUSDT", "1h", true);
    expect(fetch).toHaveBeenCalledTimes(1);
    calls[0].resolve(fakeChart("BTCUSDT"));
    expect(await a).toBe(await b);
  });

  it("answers from an entry younger than 30 s, asks again after that or when forced", async () => {
    let now = 0;
    const fetch = vi.fn(async (symbol: string, interval: ChartInterval) => fakeChart(symbol, interval, { fetchedAt: now }));
    const cache = createChartCache(fetch, () => now);
    await cache.load("BTCUSDT", "1h", false);
    now = 20_000;
    expect((await cache.load("BTCUSDT", "1h", false)).fetchedAt).toBe(0);
    expect(fetch).toHaveBeenCalledTimes(1);
    now = 31_000;
    expect((await cache.load("BTCUSDT", "1h", false)).fetchedAt).toBe(31_000);
    await cache.load("BTCUSDT", "1h", true);
    expect(fetch).toHaveBeenCalledTimes(3);
  });

  it("drops the key that arrived first when the 41st arrives, even when it was read recently", async () => {
    const fetch = vi.fn(async (symbol: string, interval: ChartInterval) => fakeChart(symbol, interval));
    const cache = createChartCache(fetch, () => 0);
    for (let i = 0; i < chartCacheSize; i++) await cache.load(`PAIR${i}USDT`, "1h", false);
    await cache.load("PAIR0USDT", "1h", false);
    expect(fetch).toHaveBeenCalledTimes(40);
    await cache.load("NEWUSDT", "1h", false);
    expect(cache.keys()).toHaveLength(40);
    expect(cache.cached("PAIR0USDT", "1h")).toBeNull();
    expect(cache.keys().at(-1)).toBe("NEWUSDT|1h");
  });

  it("keeps the older entry after a failure and clears the in-flight mark", async () => {
    let now = 0;
    const fetch = vi.fn(async (symbol: string, interval: ChartInterval) => fakeChart(symbol, interval, { fetchedAt: now }));
    const cache = createChartCache(fetch, () => now);
    await cache.load("BTCUSDT", "1h", false);
    fetch.mockRejectedValueOnce("Binance did not answer.");
    await expect(cache.load("BTCUSDT", "1h", true)).rejects.toBe("Binance did not answer.");
    expect(cache.cached("BTCUSDT", "1h")?.fetchedAt).toBe(0);
    now = 10_000;
    expect((await cache.load("BTCUSDT", "1h", false)).fetchedAt).toBe(0);
    await cache.load("BTCUSDT", "1h", true);
    expect(fetch).toHaveBeenCalledTimes(3);
  });

  it("asks for the pair list once, and again after a failure", async () => {
    const pairs: MarketPair[] = [{ symbol: "BTCUSDT", name: "Bitcoin", group: "", words: "", quoteCurrency: "USDT" }];
    const fetch = vi.fn().mockRejectedValueOnce("offline").mockResolvedValue(pairs);
    const once = createPairsOnce(fetch);
    await expect(once()).rejects.toBe("offline");
    const [a, b] = await Promise.all([once(), once()]);
    expect(a).toBe(pairs);
    expect(b).toBe(pairs);
    expect(fetch).toHaveBeenCalledTimes(2);
  });
});

describe("chart feed", () => {
  beforeEach(() => vi.useFakeTimers({ now: 0 }));
  afterEach(() => vi.useRealTimers());

  function feedOver(charts: (symbol: string) => MarketChart, visible = { on: true }) {
    const fetch = vi.fn(async (symbol: string) => charts(symbol));
    const cache = createChartCache(fetch, Date.now);
    const feed = createChartFeed({ visible: () => visible.on, cache });
    return { fetch, cache, feed, visible };
  }

  it("refreshes every 60 s only while visible", async () => {
    const { fetch, feed, visible } = feedOver((s) => fakeChart(s));
    feed.open("BTCUSDT", "1h");
    await vi.advanceTimersByTimeAsync(0);
    expect(feed.state()).toMatchObject({ loading: false, error: null });
    expect(fetch).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(fetch).toHaveBeenCalledTimes(2);
    visible.on = false;
    await vi.advanceTimersByTimeAsync(120_000);
    expect(fetch).toHaveBeenCalledTimes(2);
    feed.close();
  });

  const openUntil = (closesAt: number, open = true) =>
    fakeChart("BTCUSDT", "1h", {
      lastOpen: open,
      candles: [{ openTime: closesAt - H, open: 1, high: 1, low: 1, close: 1, volume: 1, quoteVolume: 1, changePct: 0 }],
    });

  it("forces a refetch 2 s after the open candle closes, and not before", async () => {
    const chart = openUntil(5 * 60_000);
    const forcedAt: number[] = [];
    const cache = {
      cached: () => null,
      load: vi.fn(async (_s: string, _i: ChartInterval, force: boolean) => {
        if (force) forcedAt.push(Date.now());
        return chart;
      }),
    };
    const feed = createChartFeed({ visible: () => true, cache });
    feed.open("BTCUSDT", "1h");
    await vi.advanceTimersByTimeAsync(5 * 60_000 + 1_999);
    expect(forcedAt).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(forcedAt).toEqual([5 * 60_000 + 2_000]);
    feed.close();
  });

  it.each([
    ["closed a second ago", openUntil(-1_000), null],
    ["closes in a second", openUntil(1_000), 3_000],
    ["closes in 5 minutes", openUntil(5 * 60_000), 5 * 60_000 + 2_000],
    ["closes beyond the longest timer", openUntil(2 ** 31), null],
    ["is closed", openUntil(5 * 60_000, false), null],
  ])("the close refetch waits for a last candle that %s", (_, chart, delay) => {
    expect(closeRefetchDelay(chart, 0)).toBe(delay);
  });

  it("drops an answer that arrives after the chart moved to another pair", async () => {
    const { fetch, calls } = pendingCharts();
    const feed = createChartFeed({ visible: () => true, cache: createChartCache(fetch, Date.now) });
    feed.open("BTCUSDT", "1h");
    feed.open("ETHUSDT", "1h");
    calls[0].resolve(fakeChart("BTCUSDT"));
    await vi.advanceTimersByTimeAsync(0);
    expect(feed.state()).toMatchObject({ chart: null, loading: true });
    calls[1].reject("Binance has no ETHUSDT spot pair.");
    await vi.advanceTimersByTimeAsync(0);
    expect(feed.state()).toMatchObject({ chart: null, loading: false, error: "Binance has no ETHUSDT spot pair." });
    feed.close();
  });
});

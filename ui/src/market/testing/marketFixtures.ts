// Small market records for tests.
import type { LiveCandle, MarketChart, MarketPair, Ticker } from "../marketTypes";

const hour = 3_600_000;
export const fixtureStart = Date.UTC(2024, 0, 1);

/** Candles one hour apart whose closes are given; each opens at the previous close. */
export function candlesOf(closes: readonly number[]): LiveCandle[] {
  return closes.map((close, i) => {
    const open = i === 0 ? close : closes[i - 1];
    return {
      openTime: fixtureStart + i * hour,
      open,
      high: Math.max(open, close) + 1,
      low: Math.min(open, close) - 1,
      close,
      volume: 10,
      quoteVolume: 1000 + i,
      changePct: ((close - open) / open) * 100,
    };
  });
}

/** A chart answer with plain figures; `over` replaces any of them. */
export function chartFixture(over: Partial<MarketChart> = {}, stats: Partial<MarketChart["stats"]> = {}): MarketChart {
  const candles = over.candles ?? candlesOf([100, 101, 99, 102]);
  return {
    symbol: "BTCUSDT",
    interval: "1h",
    intervalSeconds: 3600,
    baseCurrency: "BTC",
    quoteCurrency: "USDT",
    candles,
    lastOpen: false,
    summary: { last: 102, changePct: 2, high: 103, low: 98, quoteVolume: 4006 },
    stats: {
      returns: [
        { label: "1 candle", candles: 1, pct: 3.03 },
        { label: "24 candles", candles: 24, pct: -1.5 },
        { label: "168 candles", candles: 168, pct: null },
      ],
      volatilityPct: 42.5,
      maxDrawdownPct: -1.98,
      fromHighPct: -0.97,
      fromLowPct: 4.08,
      rangePositionPct: 80,
      atrPct: 2.1,
      meanRangePct: 2.4,
      upSharePct: 66.67,
      streak: 1,
      best: { openTime: fixtureStart + 3 * hour, pct: 3.03 },
      worst: { openTime: fixtureStart + 2 * hour, pct: -1.98 },
      meanQuoteVolume: 1001.5,
      lastVolumeRatio: 1.25,
      averages: [{ period: 20, value: 100.5, distancePct: 1.49 }],
      balance: { up: 2, down: 1, flat: 0, upVolume: 2004, downVolume: 1002, flatVolume: 0 },
      distribution: [
        { fromPct: -3, toPct: -2, count: 1 },
        { fromPct: -2, toPct: -1, count: 0 },
        { fromPct: -1, toPct: 0, count: 0 },
        { fromPct: 0, toPct: 1, count: 1 },
        { fromPct: 1, toPct: 2, count: 1 },
      ],
      closedCandles: 3,
      ...stats,
    },
    source: "Binance spot market data (api.binance.com), for display only",
    fetchedAt: fixtureStart + 4 * hour,
    ...over,
  };
}

export function tickerFixture(symbol = "BTCUSDT", over: Partial<Ticker> = {}): Ticker {
  return {
    symbol,
    last: 102.5,
    changePct: 1.2,
    open: 101.3,
    high: 104,
    low: 99,
    weightedAvg: 101.9,
    volume: 12_345,
    quoteVolume: 1_250_000,
    trades: 4321,
    bid: 102.4,
    ask: 102.6,
    spreadBps: 19.53,
    rangePositionPct: 70,
    openTime: fixtureStart,
    closeTime: fixtureStart + 24 * hour,
    ...over,
  };
}

export const pairsFixture: MarketPair[] = [
  { symbol: "BTCUSDT", name: "Bitcoin", group: "Crypto", words: "btc", quoteCurrency: "USDT" },
  { symbol: "ETHUSDT", name: "Ether", group: "Crypto", words: "eth ethereum", quoteCurrency: "USDT" },
  { symbol: "PAXGUSDT", name: "Gold token, one ounce of gold", group: "Gold and currencies", words: "gold oro xau paxg pax gold ounce onza", quoteCurrency: "USDT" },
  { symbol: "USDTTRY", name: "Turkish lira", group: "Gold and currencies", words: "try lira turkey turquia", quoteCurrency: "TRY" },
];

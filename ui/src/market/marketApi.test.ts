import { afterEach, describe, expect, it } from "vitest";
import { setTransport } from "../shell/ipc";
import { createFakeCore } from "../shell/ipc/fakeTransport";
import {
  chartIntervals,
  emptyTickerState,
  marketApi,
  mergeTickerAnswers,
  normalizeSearch,
  pairMatches,
  tickerBatches,
} from "./marketApi";
import type { LiveCandle, MarketPair, Ticker, TickerBatch } from "./marketTypes";

afterEach(() => setTransport(null));

const pair = (symbol: string, name = symbol, words = "", group = "Crypto"): MarketPair => ({
  symbol,
  name,
  group,
  words,
  quoteCurrency: "USDT",
});
const ticker = (symbol: string, last: number): Ticker => ({
  symbol,
  last,
  changePct: 0,
  open: last,
  high: last,
  low: last,
  weightedAvg: last,
  volume: 1,
  quoteVolume: last,
  trades: 1,
  bid: null,
  ask: null,
  spreadBps: null,
  rangePositionPct: null,
  openTime: 0,
  closeTime: 1,
});
const batch = (fetchedAt: number, ...tickers: Ticker[]): PromiseSettledResult<TickerBatch> => ({
  status: "fulfilled",
  value: { tickers, source: "test", fetchedAt },
});
const failed = (reason: unknown): PromiseSettledResult<TickerBatch> => ({ status: "rejected", reason });

describe("market commands", () => {
  const candle: LiveCandle = { openTime: 1, open: 1, high: 2, low: 0.5, close: 1.5, volume: 3, quoteVolume: 4, changePct: 50 };

  it("calls each command with its argument keys and answers its value", async () => {
    const core = createFakeCore();
    for (const name of ["market_pairs", "market_chart", "market_tickers", "market_older_candles", "market_heikin_ashi", "market_export_candles", "market_indicators"]) {
      core.handle(name, () => name);
    }
    setTransport(core);
    await expect(marketApi.pairs()).resolves.toBe("market_pairs");
    await marketApi.chart("BTCUSDT", "4h");
    await marketApi.tickers(["BTCUSDT", "ETHUSDT"]);
    await marketApi.older("BTCUSDT", "1d", 1_700_000_000_000);
    await marketApi.heikinAshi([candle]);
    await expect(marketApi.exportCandles("chart", "BTC", "USDT", [candle])).resolves.toBe("market_export_candles");
    await marketApi.indicators([1], [1.5], 3600, "USDT", [{ kind: "rsi", period: 14 }]);
    expect(core.calls).toEqual([
      { name: "market_pairs", args: {} },
      { name: "market_chart", args: { symbol: "BTCUSDT", interval: "4h" } },
      { name: "market_tickers", args: { symbols: ["BTCUSDT", "ETHUSDT"] } },
      { name: "market_older_candles", args: { symbol: "BTCUSDT", interval: "1d", before: 1_700_000_000_000 } },
      { name: "market_heikin_ashi", args: { candles: [candle] } },
      { name: "market_export_candles", args: { fileName: "chart", base: "BTC", quote: "USDT", candles: [candle] } },
      {
        name: "market_indicators",
        args: { openTimes: [1], closes: [1.5], intervalSeconds: 3600, quote: "USDT", requests: [{ kind: "rsi", period: 14 }] },
      },
    ]);
  });

  it("passes the rejection text through unchanged", async () => {
    setTransport(
      createFakeCore({
        market_chart: () => {
          throw "Binance has no XYZUSDT spot pair.";
        },
      }),
    );
    await expect(marketApi.chart("XYZUSDT", "1h")).rejects.toBe("Binance has no XYZUSDT spot pair.");
  });

  it("lists the chart intervals with their spans", () => {
    expect(chartIntervals.map((i) => `${i.interval} ${i.span}`)).toEqual(["1h 7 days", "4h 30 days", "1d 1 year", "1w 5 years"]);
  });
});

describe("ticker polling", () => {
  const pairs = Array.from({ length: 25 }, (_, i) => pair(`PAIR${i + 1}USDT`));
  const first20 = pairs.slice(0, 20).map((p) => p.symbol);

  it.each([
    ["the current pair past the first 20 gets a batch of its own", pairs, "PAIR22USDT", [first20, ["PAIR22USDT"]]],
    ["the current pair among the first 20 adds nothing", pairs, "PAIR3USDT", [first20]],
    ["no current pair", pairs, null, [first20]],
    ["a current pair not in the list", pairs.slice(0, 2), "ETHBTC", [["PAIR1USDT", "PAIR2USDT"], ["ETHBTC"]]],
    ["no pairs, current pair only", [], "ETHBTC", [["ETHBTC"]]],
    ["nothing at all", [], undefined, []],
  ])("%s", (_name, list, current, batches) => {
    expect(tickerBatches(list, current)).toEqual(batches);
  });

  it("merges answers per batch and keeps the last quote of failed symbols", () => {
    const before = mergeTickerAnswers(emptyTickerState, [["A", "B"], ["C"]], [batch(100, ticker("A", 1), ticker("B", 2)), failed("Could not reach Binance market data: timeout. Check the internet connection.")]);
    expect(before).toEqual({
      tickers: { A: ticker("A", 1), B: ticker("B", 2) },
      at: { A: 100, B: 100 },
      failed: { C: "Could not reach Binance market data: timeout. Check the internet connection." },
    });

    const next = mergeTickerAnswers(before, [["A", "B"], ["C"]], [failed(undefined), batch(200)]);
    expect(next.failed).toEqual({ A: "No answer", B: "No answer" });
    expect(next.tickers).toEqual(before.tickers);
    expect(next.at).toEqual(before.at);

    // An answer without a ticker for B clears its mark and keeps its old ticker.
    const after = mergeTickerAnswers(next, [["A", "B"]], [batch(300, ticker("A", 1.5))]);
    expect(after).toEqual({ tickers: { A: ticker("A", 1.5), B: ticker("B", 2) }, at: { A: 300, B: 100 }, failed: {} });
    expect(before.failed).toHaveProperty("C");
    expect(emptyTickerState).toEqual({ tickers: {}, at: {}, failed: {} });
  });

  it("writes a rejection reason as text", () => {
    const reasons = [new Error("boom"), 42, null, ""].map((r) => mergeTickerAnswers(emptyTickerState, [["A"]], [failed(r)]).failed.A);
    expect(reasons).toEqual(["boom", "42", "No answer", "No answer"]);
  });
});

describe("pair search", () => {
  it.each([
    ["  Bítcoin  ", "bitcoin"],
    ["Crème\u00a0\tBrûlée", "creme brulee"],
    ["ÉTHER  classic", "ether classic"],
    ["", ""],
  ])("normalizeSearch(%j) is %j", (text, normal) => {
    expect(normalizeSearch(text)).toBe(normal);
  });

  const btc = pair("BTCUSDT", "Bitcoin", "btc, digital gold", "Crypto");
  const gold = pair("PAXGUSDT", "Pax Gold", "gold,ounce", "Metals");
  it.each([
    [btc, "", true],
    [btc, "btc-usdt", true],
    [btc, "BTC/USDT", true],
    [btc, "tcus", true],
    [btc, " Bítcoin ", true],
    [btc, "digi gol", true],
    [btc, "gold", true],
    [btc, "crypto bit", true],
    [btc, "coin", false],
    [btc, "bitcoin silver", false],
    [gold, "gold", true],
    [gold, "oun", true],
    [gold, "metal pax", true],
    [gold, "btc", false],
  ])("%o matches %j: %s", (p, query, matches) => {
    expect(pairMatches(p, query)).toBe(matches);
  });
});

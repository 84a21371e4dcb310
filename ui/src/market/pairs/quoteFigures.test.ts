import { describe, expect, it } from "vitest";
import { chartFixture, tickerFixture } from "../testing/marketFixtures";
import { dayStrip, nextRefreshSeconds, quotePrice } from "./quoteFigures";

describe("quote price", () => {
  const chart = chartFixture({ fetchedAt: 1000 });
  const ticker = tickerFixture("BTCUSDT", { last: 200, changePct: -1 });

  it.each([
    ["a ticker newer than the chart", ticker, 1000, chart, 200],
    ["a chart newer than the ticker", ticker, 999, chart, 102],
    ["a ticker without a time", ticker, undefined, chart, 102],
    ["a ticker and no chart", ticker, 5, null, 200],
    ["a chart and no ticker", null, undefined, chart, 102],
  ])("with %s", (_, t, at, c, price) => {
    expect(quotePrice(t, at, c)?.price).toBe(price);
  });

  it("takes its colour from the ticker's change, else the chart's", () => {
    expect(quotePrice(ticker, 999, chart)?.tone).toBe("down");
    expect(quotePrice(null, undefined, chart)?.tone).toBe("up");
    expect(quotePrice(null, undefined, null)).toBeNull();
  });
});

describe("status figures", () => {
  it.each([
    [0, 0, 60],
    [0, 59_001, 1],
    [0, 60_000, 0],
    [0, 75_000, 0],
  ])("the refresh after a chart of %d is %d s away at %d", (from, now, seconds) => {
    expect(nextRefreshSeconds(from, 60_000, now)).toBe(seconds);
  });

  it("writes the day strip, without a spread when there is no bid", () => {
    const strip = dayStrip(tickerFixture("BTCUSDT", { bid: null, spreadBps: null }), "BTC", "USDT");
    expect(strip.map((f) => f.label)).toEqual(["Bid", "Ask", "Spread", "Open 24h", "High 24h", "Low 24h", "VWAP 24h", "Vol 24h BTC", "Vol 24h USDT", "Trades 24h"]);
    expect(strip.slice(0, 3).map((f) => f.value)).toEqual(["—", "102.60", "—"]);
    expect(dayStrip(tickerFixture(), null, null)[2].value).toBe("19.53 bp");
    expect(dayStrip(tickerFixture(), null, null)[7].label).toBe("Vol 24h");
  });
});

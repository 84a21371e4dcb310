// The market commands through the real core (velmar-page-host) against the loopback fake of the
// exchange process, its API switches set through its control route: tickers, a chart and its older
// page, indicators over the chart's closes, Heikin Ashi candles and a CSV export.
import assert from "node:assert/strict";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { startFakeExchange } from "./fakeExchange.mjs";
import { callCore, startPageHost } from "./pageHost.mjs";

const call = (host, name, args) => callCore(host.url, name, args);

const NOW = Date.UTC(2024, 2, 15, 12, 30);
let exchange;
let host;
let downloads;
before(async () => {
  exchange = await startFakeExchange();
  await exchange.configure({ api: { now: NOW, tickerFields: { ETHUSDT: { bidPrice: "0.00000000" } } } });
  downloads = mkdtempSync(join(tmpdir(), "velmar-market-downloads-"));
  host = await startPageHost({ args: [...exchange.serviceArgs, "--downloads-dir", downloads] });
});
after(async () => {
  await host.close();
  await exchange.close();
  rmSync(downloads, { recursive: true, force: true });
});

test("tickers and a chart come from the exchange through the core", async () => {
  const batch = await call(host, "market_tickers", { symbols: ["ethusdt", " BTCUSDT"] });
  assert.deepEqual(batch.tickers.map((t) => t.symbol), ["ETHUSDT", "BTCUSDT"]);
  assert.equal(batch.tickers[0].bid, null);
  assert.equal(batch.tickers[0].spreadBps, null);
  assert.equal(batch.source, `Binance spot market data (127.0.0.1), for display only`);

  const chart = await call(host, "market_chart", { symbol: "btcusdt", interval: "4h" });
  assert.equal(chart.candles.length, 180);
  assert.equal(chart.stats.closedCandles, chart.lastOpen ? 179 : 180);
  const older = await call(host, "market_older_candles", {
    symbol: "BTCUSDT",
    interval: "4h",
    before: chart.candles[0].openTime,
  });
  assert.equal(older.candles.length, 1000);
  assert.equal(older.complete, false);
  assert.equal(older.candles.at(-1).openTime, chart.candles[0].openTime);
  await assert.rejects(call(host, "market_chart", { symbol: "XYZUSDT", interval: "1h" }), {
    message: "Binance has no XYZUSDT spot pair.",
  });
  assert.ok((await exchange.requests()).includes('/api/v3/ticker/24hr?symbols=["ETHUSDT","BTCUSDT"]'));
});

test("indicators, Heikin Ashi and the export work on the chart's candles", async () => {
  const { candles, baseCurrency, quoteCurrency } = await call(host, "market_chart", { symbol: "ETHUSDT", interval: "1d" });
  const [rsi] = await call(host, "market_indicators", {
    openTimes: candles.map((c) => c.openTime),
    closes: candles.map((c) => c.close),
    intervalSeconds: 86400,
    quote: quoteCurrency,
    requests: [["rsi", 14]],
  });
  assert.equal(rsi.label, "RSI 14");
  assert.deepEqual(rsi.bounds, [0, 100]);
  assert.equal(rsi.lines[0].values.length, candles.length);
  assert.equal(rsi.lines[0].values[13], null);
  assert.equal(typeof rsi.lines[0].values[14], "number");

  const heikin = await call(host, "market_heikin_ashi", { candles });
  assert.equal(heikin.length, candles.length);
  assert.equal(heikin[0].close, (candles[0].open + candles[0].high + candles[0].low + candles[0].close) * 0.25);

  const path = await call(host, "market_export_candles", {
    fileName: "ETH daily",
    base: baseCurrency,
    quote: quoteCurrency,
    candles: candles.slice(0, 2),
  });
  assert.equal(path, join(downloads, "VELMAR reports", "ETH daily.csv"));
  const lines = readFileSync(path, "utf8").split("\n");
  assert.equal(lines[0], "open_time_utc,open,high,low,close,volume_eth,volume_usdt");
  assert.match(lines[1], /^\d{4}-\d\d-\d\dT00:00:00Z,/);
  assert.equal(lines.length, 4);
});

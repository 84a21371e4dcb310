import { describe, expect, it } from "vitest";
import { downloadRequestCheck, marketOfDataset, matchingDataset } from "./downloadRequest";
import type { DatasetManifest, DownloadRequest } from "../api/engineCommands";
import { dayStartMs, defaultPeriod } from "./engineDays";
import { intervalName, maxDatasetDays } from "./runLimits";

const latest = "2024-02-29";
const request = (over: Partial<DownloadRequest> = {}): DownloadRequest => ({
  symbol: "BTCUSDT",
  interval: "1h",
  from: "2024-01-01",
  to: "2024-01-31",
  ...over,
});

const PAIR = "Write a pair such as BTCUSDT, or search by name, for example gold.";
const ORDER = "From must be on or before To.";

describe("downloadRequestCheck", () => {
  it.each([
    ["a three-letter symbol, whatever the dates", { symbol: "BTC", from: "2024-02-01", to: "2024-01-01" }, PAIR],
    ["a symbol with a hyphen", { symbol: "BTC-USDT" }, PAIR],
    ["a symbol of 21 characters", { symbol: "A".repeat(21) }, PAIR],
    ["from after to", { from: "2024-02-01", to: "2024-01-31" }, ORDER],
    ["an empty day", { from: "" }, ORDER],
    ["a day that is not in the calendar", { to: "2024-02-30" }, ORDER],
    ["to after the latest day, before the day bound", { interval: "1m", from: "2023-01-01", to: "2024-03-01" }, "Binance publishes each day after it ends (UTC). The latest is 2024-02-29."],
    ["a start before July 2017", { from: "2017-06-30" }, "Binance spot candles start in July 2017."],
    ["70 days at 1m", { interval: "1m", from: "2023-12-01", to: "2024-02-08" }, "At 1m a dataset holds at most 69 days."],
    ["69 days at 1m", { interval: "1m", from: "2023-12-01", to: "2024-02-07" }, null],
    ["an interval outside the table", { interval: "2h" }, "At 2h a dataset holds at most 0 days."],
    ["a lower-case symbol with blanks", { symbol: "  ethusdt " }, null],
    ["one day", { from: "2024-01-05", to: "2024-01-05" }, null],
  ] as const)("%s", (_, over, problem) => {
    expect(downloadRequestCheck(request(over), latest)).toBe(problem);
  });

  it("writes the bound at 1d with a grouping comma", () => {
    expect(maxDatasetDays("1d")).toBe(100_000);
    const farLatest = "2300-01-01";
    expect(downloadRequestCheck(request({ interval: "1d", from: "2017-07-01", to: "2299-12-31" }), farLatest)).toBe(
      "At 1d a dataset holds at most 100,000 days.",
    );
  });
});

it.each([
  ["1m", 69],
  ["5m", 347],
  ["15m", 1041],
  ["30m", 2083],
  ["1h", 4166],
  ["4h", 16666],
  ["1d", 100000],
  ["1w", 0],
])("maxDatasetDays(%s) is %d", (name, days) => {
  expect(maxDatasetDays(name)).toBe(days);
});

it("names intervals by their seconds, others by the number of seconds", () => {
  expect([60, 14400, 86400, 120].map(intervalName)).toEqual(["1m", "4h", "1d", "120s"]);
});

it.each([
  ["2024-03-01T00:00:00Z"],
  ["2024-03-01T23:59:59.999Z"],
])("defaultPeriod at %s is 3 Sep 2023 to 29 Feb 2024", (now) => {
  expect(defaultPeriod(new Date(now))).toEqual({ from: "2023-09-03", to: "2024-02-29" });
});

const HOUR = 3_600_000;
function manifest(over: Partial<DatasetManifest> & { venue?: string; intervalSeconds?: number; symbol?: string } = {}): DatasetManifest {
  const { venue = "Binance", intervalSeconds = 3600, symbol = "BTCUSDT", ...rest } = over;
  return {
    formatVersion: 1,
    id: "a".repeat(64),
    contentSha256: "b".repeat(64),
    fileName: "BTCUSDT-1h.csv",
    state: "imported_test",
    marketKind: "spot",
    timestampMeaning: "candle_open",
    spec: { symbol, venue, baseCurrency: "BTC", quoteCurrency: "USDT", intervalSeconds, timestampFormat: "unix_millis", source: "x" },
    rows: 48,
    firstTimestamp: dayStartMs("2024-01-01"),
    lastTimestamp: dayStartMs("2024-01-02") + 23 * HOUR,
    ...rest,
  };
}

describe("datasets and markets", () => {
  const twoDays = request({ from: "2024-01-01", to: "2024-01-02" });

  it("a last candle at 23:00 spans whole days; one at 22:00 is the user's own dataset", () => {
    expect(marketOfDataset(manifest())).toEqual(twoDays);
    expect(marketOfDataset(manifest({ lastTimestamp: dayStartMs("2024-01-02") + 22 * HOUR }))).toBeNull();
  });

  it.each([
    ["another venue", manifest({ venue: "UNVERIFIED" })],
    ["an interval outside the table", manifest({ intervalSeconds: 7200 })],
    ["a first candle after midnight", manifest({ firstTimestamp: dayStartMs("2024-01-01") + HOUR })],
  ])("%s has no market", (_, m) => {
    expect(marketOfDataset(m)).toBeNull();
  });

  it("matches the first dataset of exactly the market, the symbol cleaned", () => {
    const own = manifest({ id: "c".repeat(64), venue: "UNVERIFIED" });
    const first = manifest({ id: "d".repeat(64) });
    const second = manifest({ id: "e".repeat(64) });
    expect(matchingDataset([own, first, second], { ...twoDays, symbol: " btcusdt" })).toBe(first);
    expect(matchingDataset([first], { ...twoDays, interval: "4h" })).toBeUndefined();
    expect(matchingDataset([first], { ...twoDays, to: "2024-01-03" })).toBeUndefined();
  });
});

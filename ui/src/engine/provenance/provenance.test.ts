import { describe, expect, it } from "vitest";
import { capitalText, dataSourceLabel, spanText, warmupFact } from "./provenance";

const hours = (n: number, start = Date.UTC(2024, 0, 1)) => Array.from({ length: n }, (_, i) => start + i * 3_600_000);

describe("run receipt texts", () => {
  it.each([
    [hours(30), 3600, "1 day"],
    [hours(24 * 91), 3600, "91 days"],
    [[0, 60_000, 120_000], 60, "3m"],
    [[], 3600, "0m"],
  ])("a run of %# spans %j", (times, seconds, text) => expect(spanText(times, seconds)).toBe(text));

  it("says how much warmup the indicators took", () => {
    const times = hours(30);
    expect(warmupFact(30, times).value).toBe("Longer than the data");
    expect(warmupFact(30, times).title).not.toMatch(/Trades from/);
    expect(warmupFact(0, times).value).toBe("None");
    expect(warmupFact(1, times)).toEqual({ value: "1 candle", title: "Trades from 1 Jan 2024 01:00 UTC" });
    expect(warmupFact(14, times).value).toBe("14 candles");
  });

  it.each([
    ["Binance", "Binance spot · checksums verified"],
    ["UNVERIFIED", "Your CSV · origin not verified"],
    ["My broker", "Your CSV · My broker"],
  ])("a dataset from %j is summarised as %j", (venue, label) => expect(dataSourceLabel({ venue })).toBe(label));

  it("writes capital with cents from 1000 up and finer below", () => {
    expect(capitalText(10000)).toBe("10,000");
    expect(capitalText(1234.5678)).toBe("1,234.57");
    expect(capitalText(0.123456789)).toBe("0.12345679");
  });
});

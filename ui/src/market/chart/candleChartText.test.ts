import { describe, expect, it } from "vitest";
import type { LiveCandle } from "../marketTypes";
import { candlesFileName, cursorTime, pictureCaption, rulerLines, timeLabel, timeLabelIndexes } from "./candleChartText";
import { compareChange, compareValues } from "./chartCompare";
import { significant, valueLabel } from "./chartText";

const H = 3_600_000;
const candle = (openTime: number, close: number): LiveCandle => ({
  openTime,
  open: close,
  high: close,
  low: close,
  close,
  volume: 1,
  quoteVolume: 1,
  changePct: 0,
});

describe("candle chart texts", () => {
  const t = Date.UTC(2024, 2, 1, 13, 0);

  it("writes time labels by interval and spreads them over the plot", () => {
    expect(timeLabel(t, true)).toBe("03-01 13:00");
    expect(timeLabel(t, false)).toBe("24-03-01");
    expect(cursorTime(t, true)).toBe("2024-03-01 13:00");
    expect(cursorTime(t, false)).toBe("2024-03-01");
    expect(timeLabelIndexes(100, 728)).toEqual([0, 25, 50, 74, 99]);
    expect(timeLabelIndexes(100, 100)).toEqual([0, 99]);
    expect(timeLabelIndexes(1, 728)).toEqual([0]);
  });

  it("names the export by pair, interval and the visible days", () => {
    const visible = [candle(t, 1), candle(t + 7 * 24 * H, 2)];
    expect(candlesFileName("BTCUSDT", "1h", visible)).toBe("BTCUSDT 1h 2024-03-01 to 2024-03-08");
    expect(pictureCaption("BTCUSDT 1h candles from Binance", visible)).toBe(
      "BTCUSDT 1h candles from Binance · 2024-03-01 13:00 to 2024-03-08 13:00 UTC · VELMAR",
    );
  });

  it("writes a ruler's change, percent, candles and time", () => {
    expect(rulerLines({ change: -1331.7, percent: -2.5, points: 26, ms: 26 * H })).toEqual(["\u22121,331.70  \u22122.50%", "26 candles · 1d 2h"]);
    expect(rulerLines({ change: 0.5, percent: null, points: -3, ms: -3 * H })).toEqual(["+0.50  —", "-3 candles · \u22123h"]);
  });

  it("reads values in percent of the first close on the percent scale, else with 6 significant digits", () => {
    expect(valueLabel(110, "percent", 100)).toBe("+10.00%");
    expect(valueLabel(64_321.789, "linear", 100)).toBe("64321.8");
    expect(valueLabel(0.000123456789, "log", 100)).toBe("0.000123457");
    expect(significant(1_234_567, 6)).toBe("1234570");
  });
});

describe("compared pairs", () => {
  it("starts the line on this pair's close at the first time both have a candle", () => {
    const own = [candle(0, 100), candle(H, 110), candle(2 * H, 120), candle(3 * H, 130)];
    const other = [candle(H, 10), candle(2 * H, 0), candle(3 * H, 12)];
    const values = compareValues(own, other, 0, 4);
    expect(values).toEqual([null, 110, null, 132]);
    const change = compareChange(values);
    expect(change.lastIndex).toBe(3);
    expect(change.pct).toBeCloseTo(20, 12);
    expect(compareValues(own, other, 2, 4)).toEqual([null, 130]);
    expect(compareChange([null, null])).toEqual({ pct: null, lastIndex: -1 });
  });
});

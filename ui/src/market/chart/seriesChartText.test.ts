import { describe, expect, it } from "vitest";
import {
  endsLower,
  readoutTimeText,
  readoutValueText,
  seriesAxisText,
  seriesRulerLines,
  seriesScaleText,
  seriesTimeIndexes,
  seriesTimeText,
  signedChangeText,
} from "./seriesChartText";

const MINUS = "\u2212";

describe("series chart numbers", () => {
  it.each([
    [12_345_678, "1.235e+7"],
    [-12_345_678, "-1.235e+7"],
    [10_000_000, "1.000e+7"],
    [9_999_999, "10000000"],
    [0.0005, "5.000e-4"],
    [0.001, "0.001"],
    [0, "0"],
    [123.456789, "123.457"],
    [98_765.4321, "98765.4"],
  ])("the axis writes %d as %s", (value, text) => {
    expect(seriesAxisText(value)).toBe(text);
  });

  it("writes the readout with grouping and ten significant digits", () => {
    expect(readoutValueText(98_765.4321)).toBe("98,765.4321");
    expect(readoutValueText(1_234_567.891234)).toBe("1,234,567.891");
  });

  it("reads the percent scale against the first visible value, with no text against zero", () => {
    expect(seriesScaleText(110, "percent", 100)).toBe("+10.00%");
    expect(seriesScaleText(90, "percent", 100)).toBe(`${MINUS}10.00%`);
    expect(seriesScaleText(5, "percent", 0)).toBe("—");
    expect(seriesScaleText(12_345_678, "log", 1)).toBe("1.235e+7");
  });

  it("signs changes with plus, the minus sign or nothing", () => {
    expect(signedChangeText(1234.56789)).toBe("+1,234.57");
    expect(signedChangeText(-0.25)).toBe(`${MINUS}0.25`);
    expect(signedChangeText(0)).toBe("0");
  });

  it("writes a ruler's change, percent, values and time", () => {
    expect(seriesRulerLines({ change: -2, percent: -50, points: 3, ms: 3 * 86_400_000 })).toEqual([`${MINUS}2  ${MINUS}50.00%`, "3 values · 3d"]);
    expect(seriesRulerLines({ change: 2, percent: null, points: 1, ms: 90 * 60_000 })).toEqual(["+2  —", "1 values · 1h 30m"]);
  });
});

describe("series chart times", () => {
  const day = 86_400_000;

  it("writes the readout time in UTC", () => {
    expect(readoutTimeText(Date.UTC(2024, 2, 1, 13, 5))).toBe("2024-03-01 13:05:00 UTC");
  });

  it.each([
    [100, 480, [0, 50, 99]],
    [100, 320, [0, 99]],
    [100, 100, [0, 99]],
    [4, 1000, [0, 1, 2, 3]],
    [7, 650, [0, 2, 4, 6]],
    [1, 800, [0]],
    [0, 800, []],
  ])("%d visible values under %d px carry texts at %o", (count, width, indexes) => {
    expect(seriesTimeIndexes(count, width)).toEqual(indexes);
  });

  it("writes hours and minutes for a series of under a day, else month and day", () => {
    const start = Date.UTC(2024, 2, 1);
    const quarterHours = Array.from({ length: 96 }, (_, i) => start + i * 900_000);
    expect(seriesTimeText(start + 3_600_000, quarterHours)).toBe("01:00");
    const days = Array.from({ length: 730 }, (_, i) => start + i * day);
    expect(seriesTimeText(start + 40 * day, days)).toBe("04-10");
    expect(seriesTimeText(start, [start])).toBe("03-01");
  });

  it("marks a series that ends below its first known value", () => {
    expect(endsLower([null, 5, 7, 4])).toBe(true);
    expect(endsLower([5, 7, 5])).toBe(false);
    expect(endsLower([5, 3, null])).toBe(false);
    expect(endsLower([])).toBe(false);
  });
});

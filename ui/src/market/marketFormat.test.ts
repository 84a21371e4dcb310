import { describe, expect, it } from "vitest";
import { formatSigned, formatNumber, utcMinute } from "../shared/format";
import {
  directionOf,
  formatCompact,
  formatCount,
  formatPercent,
  formatPrice,
  formatSignedPercent,
  utcMinuteText,
  utcTimeText,
} from "./marketFormat";

const MINUS = "\u2212";

describe("market number texts", () => {
  it.each([
    [1234.5, "1,234.50"],
    [12.3456789, "12.3457"],
    [0.05, "0.05"],
    [0.00012, "0.00012"],
    [0.000123456789, "0.00012346"],
    [999.99999, "1,000.00"],
    [-0.5, "-0.50"],
    [-1234.5, "-1,234.50"],
    [-0, "0.00"],
    [null, "—"],
    [undefined, "—"],
    [Number.NaN, "—"],
    [Number.POSITIVE_INFINITY, "—"],
  ])("formatPrice(%s) is %s", (v, text) => {
    expect(formatPrice(v)).toBe(text);
  });

  it.each([
    [1.234, 2, "+1.23%"],
    [-0.5, 2, `${MINUS}0.50%`],
    [-0.004, 2, `${MINUS}0.00%`],
    [0, 2, "0.00%"],
    [12345.678, 1, "+12,345.7%"],
    [null, 2, "—"],
  ])("formatSignedPercent(%s, %s) is %s", (v, digits, text) => {
    expect(formatSignedPercent(v, digits)).toBe(text);
  });

  it("keeps the hyphen-minus in plain percents and prices", () => {
    expect(formatPercent(-1234.5)).toBe("-1,234.50%");
    expect(formatPercent(3.14159, 3)).toBe("3.142%");
    expect(formatPercent(Number.NaN)).toBe("—");
    expect(formatPrice(-0.5)).not.toContain(MINUS);
  });

  it.each([
    [1234, "1.23K"],
    [1_500_000, "1.5M"],
    [999, "999"],
    [2_345_678_901, "2.35B"],
    [null, "—"],
  ])("formatCompact(%s) is %s", (v, text) => {
    expect(formatCompact(v)).toBe(text);
  });

  it.each([
    [1234567.4, "1,234,567"],
    [2.5, "3"],
    [-0.4, "0"],
    [Number.NaN, "—"],
  ])("formatCount(%s) is %s", (v, text) => {
    expect(formatCount(v)).toBe(text);
  });

  it.each([
    [2, "up"],
    [-0.001, "down"],
    [0, "flat"],
    [null, "flat"],
    [Number.NaN, "flat"],
    [Number.NEGATIVE_INFINITY, "flat"],
  ])("directionOf(%s) is %s", (v, tone) => {
    expect(directionOf(v)).toBe(tone);
  });
});

describe("UTC times", () => {
  const t = Date.UTC(2024, 0, 3, 9, 5, 7, 999);

  it("writes minutes and times of day in UTC", () => {
    expect(utcMinuteText(t)).toBe("2024-01-03 09:05");
    expect(utcMinuteText(t).slice(0, 10)).toBe("2024-01-03");
    expect(utcTimeText(t)).toBe("09:05:07");
    expect(utcMinuteText(0)).toBe("1970-01-01 00:00");
  });

  it("shows a missing or impossible time as missing", () => {
    for (const v of [null, undefined, Number.NaN, 8.64e15 + 1]) {
      expect(utcMinuteText(v)).toBe("—");
      expect(utcTimeText(v)).toBe("—");
    }
  });

  it("keeps the time after a long signed year", () => {
    expect(utcMinute(Date.UTC(12345, 5, 6, 7, 8))).toBe("+012345-06-06 07:08");
  });
});

describe("page-wide number helpers", () => {
  it("signs with a suffix and without grouping when asked", () => {
    expect(formatSigned(-1234.567, { suffix: " pp", grouping: false })).toBe(`${MINUS}1234.57 pp`);
    expect(formatSigned(2, { digits: 0, suffix: " USDT" })).toBe("+2 USDT");
  });

  it("lowers the fewest fraction digits to the most", () => {
    expect(formatNumber(1.23456, { minDigits: 4, maxDigits: 1 })).toBe("1.2");
    expect(formatNumber(1234.5, { maxDigits: 0, grouping: false })).toBe("1235");
  });
});

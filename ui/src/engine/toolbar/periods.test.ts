import { describe, expect, it } from "vitest";
import { addPair, compareButtons, MAX_COMPARED, togglePair } from "./comparePairs";
import { addDays, dayCount, dayText, periodPresets, presetPeriod, presetState, rangeText } from "./periods";

describe("period presets", () => {
  const market = (interval: string, from = "2024-01-01", to = "2024-02-29") => ({ interval, from, to });

  it("allows only 1M at 1m, titling the others with the 69-day bound; at 1d every preset is allowed", () => {
    const at1m = periodPresets.map((p) => [p.label, presetState(p, market("1m"), "2024-02-29").tooLong]);
    expect(at1m).toEqual([
      ["1M", null],
      ...["3M", "6M", "1Y", "2Y", "3Y"].map((label) => [label, "At 1m a dataset holds at most 69 days"]),
    ]);
    expect(presetState(periodPresets[0], market("1m"), "2024-02-29").title).toBe("Last 30 days");
    expect(periodPresets.every((p) => presetState(p, market("1d"), "2024-02-29").tooLong === null)).toBe(true);
  });

  it("sets 30 days ending on the latest day and shows pressed until To moves", () => {
    const latest = "2024-02-29";
    const period = presetPeriod(periodPresets[0], latest);
    expect(period).toEqual({ from: "2024-01-31", to: "2024-02-29" });
    expect(presetState(periodPresets[0], { interval: "1h", ...period }, latest).pressed).toBe(true);
    expect(presetState(periodPresets[1], { interval: "1h", ...period }, latest).pressed).toBe(false);
    expect(presetState(periodPresets[0], { interval: "1h", ...period, to: "2024-02-28" }, latest).pressed).toBe(false);
  });
});

describe("day texts", () => {
  it.each([
    ["2024-01-03", "3 Jan 2024"],
    ["2024-12-31", "31 Dec 2024"],
    ["2024-00-03", "2024-00-03"],
    ["2024-13-03", "2024-13-03"],
    ["2024-01-00", "2024-01-00"],
    ["", ""],
    ["soon", "soon"],
  ])("dayText(%j) is %j", (day, text) => expect(dayText(day)).toBe(text));

  it.each([
    ["2024-03-05", "2024-03-05", "5 Mar 2024"],
    ["2024-01-03", "2024-02-09", "3 Jan → 9 Feb 2024"],
    ["2023-12-30", "2024-01-02", "30 Dec 2023 → 2 Jan 2024"],
  ])("rangeText(%j, %j) is %j", (from, to, text) => expect(rangeText(from, to)).toBe(text));

  it("counts both ends and steps over month and leap-day boundaries", () => {
    expect(dayCount("2024-01-01", "2024-01-01")).toBe(1);
    expect(dayCount("2024-02-28", "2024-03-01")).toBe(3);
    expect(addDays("2024-03-01", -1)).toBe("2024-02-29");
    expect(addDays("not a day", 1)).toBe("");
  });
});

describe("markets to compare", () => {
  it("cleans a typed pair and adds it once", () => {
    expect(addPair(["BTCUSDT"], "  avax-usdt ")).toEqual(["BTCUSDT", "AVAXUSDT"]);
    expect(addPair(["AVAXUSDT"], "avax usdt")).toEqual(["AVAXUSDT"]);
    expect(addPair(["BTCUSDT"], " -- ")).toEqual(["BTCUSDT"]);
  });

  it("stops at six: no seventh pair, and the unchosen buttons are disabled", () => {
    const six = ["BTCUSDT", "ETHUSDT", "SOLUSDT", "BNBUSDT", "XRPUSDT", "AVAXUSDT"];
    expect(six).toHaveLength(MAX_COMPARED);
    expect(addPair(six, "dotusdt")).toEqual(six);
    expect(togglePair(six, "ADAUSDT")).toEqual(six);
    expect(togglePair(six, "ETHUSDT")).toEqual(six.filter((p) => p !== "ETHUSDT"));
    const buttons = compareButtons(six);
    expect(buttons.at(-1)).toEqual({ symbol: "AVAXUSDT", pressed: true, full: false });
    expect(buttons.filter((b) => b.full).map((b) => b.symbol)).toEqual([
      "ADAUSDT", "DOGEUSDT", "LINKUSDT", "ETHBTC", "PAXGUSDT", "EURUSDT", "USDTARS", "USDTBRL", "USDTMXN", "USDTTRY",
    ]);
  });
});

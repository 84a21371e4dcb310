import { describe, expect, it } from "vitest";
import type { ReplayReport, ReplayRow } from "../runReport";
import { noGraphReplay, signalReplay, stopReplay } from "../testdata/reportFixtures";
import {
  hasEnded,
  noRowsText,
  popoverPlace,
  priceRange,
  replaySchedule,
  rowValueText,
  shownAt,
  sideState,
  sideStatus,
  startingElapsed,
} from "./replayModel";

/** The core's replay with its candles repeated or cut to n, the decision bars kept. */
function withCandles(replay: ReplayReport, n: number): ReplayReport {
  const candles = Array.from({ length: n }, (_, k) => replay.candles[k % replay.candles.length]);
  return { ...replay, candles };
}

describe("the core's replay answers", () => {
  it("start 12 candles before the entry and decide one bar before it", () => {
    const { trade, replay } = signalReplay();
    expect(replay.from).toBe(Math.max(0, trade.entryBar - 12));
    expect(replay.entryDecisionBar).toBe(trade.entryBar - 1);
    expect(replay.sides.map((s) => s.side)).toEqual(["entry", "exit"]);
    expect(replay.sides[0].rows.every((r) => typeof r.node === "string" && r.values.length === replay.candles.length)).toBe(true);
  });

  it("decide a signal exit on the bar before it and a stop exit on its own bar", () => {
    expect(signalReplay().replay.exitDecisionBar).toBe(signalReplay().trade.exitBar - 1);
    expect(stopReplay().replay.exitDecisionBar).toBe(stopReplay().trade.exitBar);
  });
});

describe("the schedule", () => {
  it.each<[number, number]>([
    [600, 18],
    [4, 160],
    [42, 100],
    [1, 160],
  ])("gives %s candles steps of %s ms", (n, step) => {
    expect(replaySchedule(withCandles(signalReplay().replay, n)).step).toBe(step);
  });

  it("pauses 900 ms after each decision candle and ends 600 ms after the last", () => {
    const { replay } = signalReplay();
    const s = replaySchedule(replay);
    const entry = replay.entryDecisionBar - replay.from;
    const exit = replay.exitDecisionBar - replay.from;
    const n = replay.candles.length;
    expect(s.times[entry + 1] - s.times[entry]).toBe(s.step + 900);
    expect(s.times[exit + 1] - s.times[exit]).toBe(s.step + 900);
    expect(s.times[1] - s.times[0]).toBe(entry === 0 ? s.step + 900 : s.step);
    expect(s.end).toBe(n * s.step + 1800 + 600);
  });

  it("pauses after the first candle when it is the entry decision", () => {
    const { replay } = signalReplay();
    const first = { ...replay, from: replay.entryDecisionBar };
    const s = replaySchedule(first);
    expect(s.times.slice(0, 2)).toEqual([0, s.step + 900]);
    expect(sideState(first.from, first.entryDecisionBar).frozen).toBe(true);
  });

  it("shows the candles that have appeared, at least one", () => {
    const s = replaySchedule(withCandles(signalReplay().replay, 4));
    expect([0, 159, 160, s.times[3], s.end].map((t) => shownAt(s, t))).toEqual([1, 1, 2, 4, 4]);
    expect(shownAt(s, -5)).toBe(1);
  });

  it("starts at the end under reduced motion, with the whole trade shown and the replay ended", () => {
    const s = replaySchedule(signalReplay().replay);
    const reduced = startingElapsed(s, true);
    expect(shownAt(s, reduced)).toBe(s.times.length);
    expect(hasEnded(s, reduced)).toBe(true);
    expect(startingElapsed(s, false)).toBe(0);
    expect(hasEnded(s, 0)).toBe(false);
  });
});

describe("the sides", () => {
  it("watch each close until the decision bar shows, then freeze on it", () => {
    expect(sideState(40, 42)).toEqual({ frozen: false, bar: 40 });
    expect(sideState(42, 42)).toEqual({ frozen: true, bar: 42 });
    expect(sideState(50, 42)).toEqual({ frozen: true, bar: 42 });
  });

  it.each<[string, () => ReturnType<typeof signalReplay>, RegExp]>([
    ["a signal exit sells at the next open", signalReplay, /^Sold at the next open, [\d,.]+$/],
    ["a stop exit stops in this candle", stopReplay, /^Stop loss in this candle, [\d,.]+$/],
  ])("%s", (_, fixture, status) => {
    const { trade } = fixture();
    expect(sideStatus("exit", { frozen: true, bar: 0 }, trade)).toMatch(status);
    expect(sideStatus("entry", { frozen: true, bar: 0 }, trade)).toMatch(/^Bought at the next open, [\d,.]+$/);
    expect(sideStatus("exit", { frozen: false, bar: 0 }, trade)).toBe("Watching each close");
  });

  it("reports a time exit at the next open", () => {
    const { trade } = signalReplay();
    expect(sideStatus("exit", { frozen: true, bar: 0 }, { ...trade, exitReason: "time", exitPrice: 1234.5678 })).toBe(
      "Time limit reached at the next open, 1,234.57",
    );
  });

  it.each<[boolean, number | null, string]>([
    [true, 1, "Yes"],
    [true, 0.5, "Yes"],
    [true, 0, "No"],
    [true, null, "—"],
    [false, 12345.678, "12,345.68"],
    [false, -1, "-1"],
    [false, 0.000123456789, "0.000123457"],
    [false, 0.5, "0.5"],
  ])("a row (condition %s) writes %s as %s", (signal, value, text) => {
    const row: ReplayRow = { node: "n", label: "n", signal, values: [] };
    expect(rowValueText(row, value)).toBe(text);
  });

  it("explain an empty side, for a graph and for a signals file", () => {
    const replay = signalReplay().replay;
    expect(noRowsText(replay)).toBe("No condition is connected to this side.");
    expect(noGraphReplay().replay.sides).toEqual([]);
    expect(noRowsText(noGraphReplay().replay)).toBe("A signals file has no values to show, only its candles.");
  });
});

describe("the chart's price range", () => {
  it("spans the trade's prices and every candle, padded by 6 %", () => {
    const { trade, replay } = stopReplay();
    const lows = replay.candles.map((c) => c[3]);
    const highs = replay.candles.map((c) => c[2]);
    const lo = Math.min(trade.entryPrice!, trade.exitPrice!, ...lows);
    const hi = Math.max(trade.entryPrice!, trade.exitPrice!, ...highs);
    const range = priceRange(replay, trade);
    expect(range.lo).toBeCloseTo(lo - (hi - lo) * 0.06);
    expect(range.hi).toBeCloseTo(hi + (hi - lo) * 0.06);
  });

  it("pads a flat range by 1 % of its top, and a flat zero by 1", () => {
    const flat = (p: number): ReplayReport => ({ ...signalReplay().replay, candles: [[0, p, p, p, p]] });
    expect(priceRange(flat(200), { entryPrice: 200, exitPrice: 200 })).toEqual({ lo: 198, hi: 202 });
    expect(priceRange(flat(0), { entryPrice: 0, exitPrice: 0 })).toEqual({ lo: -1, hi: 1 });
  });
});

describe("the popover's place", () => {
  const win = { width: 1100, height: 720 };
  it.each<[string, { top: number; bottom: number; left: number }, number, { top: number; left: number }]>([
    ["under the anchor when there is room", { top: 100, bottom: 120, left: 300 }, 360, { top: 126, left: 300 }],
    ["above the anchor when there is not", { top: 500, bottom: 520, left: 300 }, 360, { top: 134, left: 300 }],
    ["at the top when neither fits", { top: 200, bottom: 220, left: 900 }, 600, { top: 8, left: 608 }],
    ["inside the window when the anchor lies below it", { top: 760, bottom: 780, left: 10 }, 300, { top: 412, left: 10 }],
    ["never left of 8", { top: 100, bottom: 120, left: -50 }, 100, { top: 126, left: 8 }],
  ])("%s", (_, anchor, height, place) => {
    expect(popoverPlace(anchor, height, win)).toEqual(place);
  });
});

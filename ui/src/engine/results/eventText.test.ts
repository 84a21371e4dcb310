import { describe, expect, it } from "vitest";
import type { BacktestRun, EventContext } from "../runReport";
import { ablationRun, backtestRun } from "../testdata/reportFixtures";
import { announcedEventsText, calendarLine, eventListText, eventsHeadingNote, tradeEventsByTrade } from "./eventText";
import { minutesText } from "./resultFormat";

const MAR_4 = Date.UTC(2024, 2, 4, 13, 30);
const MAR_12 = Date.UTC(2024, 2, 12, 12, 30);
const HASH = "ab".repeat(32);

/** The core's run with its event context replaced by the covered shape a run with a calendar carries. */
function covered(run: BacktestRun, over: Partial<EventContext> = {}): EventContext {
  const core = run.eventContext!;
  return {
    ...core,
    status: "covered",
    coveredFrom: Date.UTC(2020, 0, 1),
    coveredTo: Date.UTC(2025, 0, 1),
    fromTime: run.timestamps![0],
    toTime: run.timestamps![run.timestamps!.length - 1],
    events: 3,
    kinds: [
      { kind: "cpi", label: "US CPI release", count: 2 },
      { kind: "fomc", label: "FOMC statement", count: 1 },
    ],
    exposed: { trades: 2, netPnl: -45.5, otherTrades: 1, otherNetPnl: 1234.567 },
    list: [
      { time: MAR_4, kind: "cpi", label: "US CPI" },
      { time: MAR_12, kind: "fomc", label: "FOMC" },
      { time: MAR_12 + 86_400_000, kind: "cpi", label: "US CPI" },
    ],
    tradesAtEvents: [0, 4],
    tradeEvents: [[0, 1], [2, 7]],
    source: "Public data snapshot",
    generatedAt: Date.UTC(2024, 5, 1, 6),
    snapshotSha256: HASH,
    ...over,
  };
}

describe("the core's event context without World data", () => {
  it("is unavailable, with its window, in every kind of run", () => {
    for (const run of [backtestRun(), ablationRun()]) {
      expect(run.eventContext?.status).toBe("unavailable");
      expect(run.eventContext?.window).toEqual({ beforeMinutes: 60, afterMinutes: 240 });
    }
  });

  it("asks for World data, names no calendar and opens no trade at an event", () => {
    const ctx = backtestRun().eventContext!;
    expect(announcedEventsText(ctx, "USDT")).toEqual({
      title: "Around announced events",
      lines: ["No World data snapshot with announced events is saved on this PC. Open World data in Market to download it, then run again."],
    });
    expect(eventsHeadingNote(ctx)).toBe("FOMC statements, US CPI and jobs releases \u00b7 1 hour before to 4 hours after");
    expect(tradeEventsByTrade(ctx).size).toBe(0);
  });
});

describe("a calendar that does not cover the run", () => {
  it("gives both spans and the way out", () => {
    const run = backtestRun();
    const ctx = covered(run, { status: "not_covered", coveredFrom: Date.UTC(2019, 0, 3), coveredTo: Date.UTC(2023, 11, 31) });
    expect(announcedEventsText(ctx, "USDT").lines).toEqual([
      "The saved World data calendar lists every announced event from 3 Jan 2019 to 31 Dec 2023. This run trades from 1 Mar 2024 to 10 May 2024, so it says nothing about events for this run.",
      "Refresh World data in Market for newer dates, or run on data inside that span.",
    ]);
    expect(tradeEventsByTrade(ctx).size).toBe(0);
    expect(calendarLine(ctx)).toBe(
      `Calendar from Public data snapshot, snapshot of 1 Jun 2024, SHA-256 ${HASH.slice(0, 16)}. Only times announced before each event are used. It describes this data, not the future.`,
    );
  });
});

describe("a covered run", () => {
  it("counts the events by kind and the trades that held a position at one", () => {
    expect(announcedEventsText(covered(backtestRun()), "USDT").lines).toEqual([
      "3 announced events fell inside this run: 2 US CPI releases, 1 FOMC statement.",
      "2 trades of 3 held a position at the moment of one of them, with a net result of \u221245.50 USDT. The other 1 trade made +1,234.57 USDT.",
    ]);
  });

  it("says when no event fell inside, and leaves out trades when there were none", () => {
    expect(announcedEventsText(covered(backtestRun(), { events: 0, kinds: [] }), "USDT").lines).toEqual([
      "No announced event fell inside the candles of this run.",
    ]);
    const noTrades = covered(backtestRun(), { events: 1, kinds: [{ label: "FOMC statement", count: 1 }], exposed: { trades: 0, netPnl: 0, otherTrades: 0, otherNetPnl: 0 } });
    expect(announcedEventsText(noTrades, "USDT").lines).toEqual(["1 announced event fell inside this run: 1 FOMC statement."]);
  });

  it.each<[string, { skippedSignals: number; effect: string; returnContributionPp: number }, string]>([
    ["nothing skipped", { skippedSignals: 0, effect: "none", returnContributionPp: 0 }, "No entry would have filled from 1 hour before to 4 hours after an event, so skipping them changes nothing."],
    ["a skip that changes nothing", { skippedSignals: 1, effect: "none", returnContributionPp: 0 }, "Skipping entries that would fill from 1 hour before to 4 hours after an event skips 1 entry signal and changes no result."],
    ["entries that helped", { skippedSignals: 4, effect: "helped", returnContributionPp: 1.234 }, "Skipping entries that would fill from 1 hour before to 4 hours after an event skips 4 entry signals and costs 1.23 pp of return."],
    ["entries that hurt", { skippedSignals: 2, effect: "hurt", returnContributionPp: -0.5 }, "Skipping entries that would fill from 1 hour before to 4 hours after an event skips 2 entry signals and adds 0.50 pp of return."],
  ])("with %s near events ends on what skipping them does", (_, near, line) => {
    const run = ablationRun();
    const ctx = covered(run, {
      withoutEntriesNear: { ...near, metrics: run.ablation!.whole, sameTrades: near.effect === "none", tradeDifference: near.skippedSignals },
    });
    expect(announcedEventsText(ctx, "USDT").lines.at(-1)).toBe(line);
  });

  it("maps each trade open at an event to those events, skipping indexes outside the list", () => {
    const byTrade = tradeEventsByTrade(covered(backtestRun()));
    expect([...byTrade.keys()]).toEqual([0, 4]);
    expect(byTrade.get(0)!.map((e) => e.label)).toEqual(["US CPI", "FOMC"]);
    expect(byTrade.get(4)!.map((e) => e.time)).toEqual([MAR_12 + 86_400_000]);
    expect(eventListText(byTrade.get(0)!)).toBe("US CPI 2024-03-04 13:30 UTC, FOMC 2024-03-12 12:30 UTC");
    expect(eventListText([])).toBe("An announced event");
  });
});

describe("minutes of an event window", () => {
  it.each<[number, string]>([
    [60, "1 hour"],
    [90, "90 minutes"],
    [240, "4 hours"],
    [1, "1 minute"],
    [0, "0 minutes"],
    [10_080, "168 hours"],
  ])("%s minutes read %s", (minutes, text) => {
    expect(minutesText(minutes)).toBe(text);
  });
});

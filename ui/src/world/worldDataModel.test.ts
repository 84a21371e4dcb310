import { afterEach, describe, expect, it } from "vitest";
import { setTransport } from "../shell/ipc";
import { createFakeCore } from "../shell/ipc/fakeTransport";
import { eventOf, fixtureDay, seriesOf, worldDataOf } from "./testing/worldFixtures";
import {
  createWorldDataLoader,
  formatWorldChange,
  formatWorldValue,
  isStale,
  splitEvents,
  worldDataLoader,
  worldDateText,
  worldSeriesToChartSeries,
  worldTopics,
} from "./worldDataModel";

afterEach(() => setTransport(null));

describe("the World data loader", () => {
  it("keeps each successful answer and keeps it through a failure", async () => {
    let answer: unknown = worldDataOf({ fetchedAt: 1 });
    const core = createFakeCore({
      world_data: () => {
        if (typeof answer === "string") throw answer;
        return answer;
      },
    });
    setTransport(core);
    const loader = createWorldDataLoader();
    expect(loader.kept()).toBeNull();
    await expect(loader.load()).resolves.toMatchObject({ fetchedAt: 1 });
    answer = worldDataOf({ fetchedAt: 2 });
    await loader.load(true);
    expect(loader.kept()?.fetchedAt).toBe(2);
    answer = "World data could not be downloaded from data.example: timed out";
    await expect(loader.load(true)).rejects.toBe("World data could not be downloaded from data.example: timed out");
    expect(loader.kept()?.fetchedAt).toBe(2);
    expect(core.calls.map((c) => c.args)).toEqual([{ refresh: false }, { refresh: true }, { refresh: true }]);
  });

  it("is one copy for the whole page", async () => {
    setTransport(createFakeCore({ world_data: () => worldDataOf({ fetchedAt: 7 }) }));
    await worldDataLoader.load();
    expect(worldDataLoader.kept()?.fetchedAt).toBe(7);
  });
});

describe("staleness", () => {
  it.each([
    [3_600_000, true],
    [3_599_999, false],
    [7_200_000, true],
    [0, false],
  ])("%d ms after the check is stale: %s", (age, stale) => {
    expect(isStale({ fetchedAt: fixtureDay }, fixtureDay + age)).toBe(stale);
  });
});

describe("topics", () => {
  const series = [seriesOf("a", [1], { topic: "rates" }), seriesOf("b", [1], { topic: "Rates" }), seriesOf("c", [1], { topic: "Food" }), seriesOf("d", [1], { topic: "Rates" })];

  it("lists All, the topics in code-unit order, and the Calendar when there are events", () => {
    expect(worldTopics(worldDataOf({ series, events: [eventOf("e", 0)] }))).toEqual(["All", "Food", "Rates", "rates", "Calendar"]);
    expect(worldTopics(worldDataOf({ series }))).toEqual(["All", "Food", "Rates", "rates"]);
    expect(worldTopics(worldDataOf({ events: [eventOf("e", 0)] }))).toEqual(["All", "Calendar"]);
    expect(worldTopics(worldDataOf())).toEqual(["All"]);
  });
});

describe("texts", () => {
  it.each([
    [999_999.5, "999,999.5"],
    [1_000_000, "1M"],
    [1_234_567, "1.23M"],
    [-2_500_000_000, "-2.5B"],
    [12_345.678, "12,345.68"],
    [4.5, "4.5"],
    [1.23456, "1.235"],
    [0.00012, "0.0001"],
    [-0.5, "-0.5"],
    [0, "0"],
    [null, "—"],
    [Number.NaN, "—"],
    [Number.POSITIVE_INFINITY, "—"],
  ])("the value %d reads %s", (value, text) => {
    expect(formatWorldValue(value)).toBe(text);
  });

  it.each([
    [-0.25, true, "\u22120.25 pts"],
    [0.25, false, "+0.25"],
    [0, true, "0 pts"],
    [0, false, "0"],
    [-1_500_000, false, "\u22121.5M"],
    [null, true, "—"],
  ])("the change %d (in points: %s) reads %s", (change, inPoints, text) => {
    expect(formatWorldChange(change, inPoints)).toBe(text);
  });

  it.each([
    ["annual", "2024"],
    ["monthly", "2024-03"],
    ["daily", "2024-03-01"],
    ["weekly", "2024-03-01"],
    ["changes", "2024-03-01"],
    ["other", "2024-03-01"],
  ])("1 March 2024 reads as a %s date %s", (frequency, text) => {
    expect(worldDateText(Date.UTC(2024, 2, 1), frequency)).toBe(text);
  });
});

describe("chart series", () => {
  it("puts the title, region and frequency in the market and the unit in the kind", () => {
    const series = seriesOf("eggs", [2.5, 2.75], { title: "Eggs", region: "US", unit: "US dollars per dozen", frequency: "monthly" });
    expect(worldSeriesToChartSeries(series)).toEqual({
      unit: { kind: "US dollars per dozen" },
      alignment: {
        market: { symbol: "Eggs", venue: "US", currency: "", timezone: "UTC", session: "monthly" },
        timestamps: [fixtureDay, fixtureDay + 86_400_000],
      },
      values: [2.5, 2.75],
      warmup: 0,
    });
  });
});

describe("splitting the calendar", () => {
  it("puts events at or after now ahead, earliest first, and the rest behind, latest first, ties in answer order", () => {
    const now = 1000;
    const events = [eventOf("a", 900), eventOf("b", 1000), eventOf("c", 2000, { allDay: true }), eventOf("d", 1500), eventOf("e", 900), eventOf("f", 100)];
    const { ahead, past } = splitEvents(events, now);
    expect(ahead.map((e) => e.id)).toEqual(["b", "d", "c"]);
    expect(past.map((e) => e.id)).toEqual(["a", "e", "f"]);
  });
});

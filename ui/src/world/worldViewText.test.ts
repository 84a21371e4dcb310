import { describe, expect, it } from "vitest";
import { DAY, eventOf, fixtureDay, seriesOf, sourceOf } from "./testing/worldFixtures";
import {
  chartHint,
  eventTimeText,
  eventValueText,
  nextEventLine,
  pointText,
  previousLine,
  seriesChanges,
  seriesValueRows,
  statusBadge,
  yearLine,
} from "./worldViewText";

const MINUS = "\u2212";

describe("the publisher's badge", () => {
  it.each([
    ["ok", [], "Checked", "Every check passed on 2024-03-01 00:00 UTC"],
    ["stale", ["The download failed", "Kept the data of 2024-02-28"], "Last good data", "The download failed\nKept the data of 2024-02-28"],
    ["failed", ["Never read"], "No data", "Never read"],
  ] as const)("%s reads %s", (status, problems, text, tooltip) => {
    expect(statusBadge(sourceOf("fed", { status, problems: [...problems] }))).toEqual({ text, status, tooltip });
  });
});

describe("the quote's comparisons", () => {
  it("compares with the previous value in percent, and with a year earlier", () => {
    const series = seriesOf("eur", [2, 1]);
    series.figures.yearAgo = { time: fixtureDay - 400 * DAY, value: 4 };
    series.figures.yearChange = -3;
    series.figures.yearChangePct = -75;
    expect(previousLine(series)).toEqual({ text: `vs 2024-03-01 ${MINUS}1 · ${MINUS}50.00%`, tone: "down" });
    expect(yearLine(series)).toEqual({ text: `vs a year earlier ${MINUS}3 · ${MINUS}75.00%`, tone: "down" });
  });

  it("writes a percentage series' changes in points, without percent", () => {
    const series = seriesOf("t10", [4.25, 4.5], { unit: "Percent a year" });
    expect(previousLine(series)).toEqual({ text: "vs 2024-03-01 +0.25 pts", tone: "up" });
  });

  it("has no comparison for a single value", () => {
    const series = seriesOf("one", [3]);
    expect(previousLine(series)).toBeNull();
    expect(yearLine(series)).toBeNull();
    expect(pointText(series.figures.previous, series)).toBe("—");
    expect(pointText(series.figures.last, series)).toBe("3 · 2024-03-01");
  });
});

describe("changes and values of a series", () => {
  const values = Array.from({ length: 30 }, (_, i) => i * i);
  const series = seriesOf("squares", values);

  it("takes the last 24 differences, each dated by its later point", () => {
    const changes = seriesChanges(series);
    expect(changes).toHaveLength(24);
    expect(changes[0]).toEqual({ time: fixtureDay + 6 * DAY, change: 36 - 25 });
    expect(changes[23]).toEqual({ time: fixtureDay + 29 * DAY, change: 29 * 29 - 28 * 28 });
    expect(seriesChanges(seriesOf("one", [3]))).toEqual([]);
  });

  it("lists all of 30 values newest first, the oldest without a change", () => {
    const rows = seriesValueRows(series);
    expect(rows).toHaveLength(30);
    expect(rows[0]).toEqual({ time: fixtureDay + 29 * DAY, value: 841, change: 841 - 784 });
    expect(rows[29]).toEqual({ time: fixtureDay, value: 0, change: null });
  });

  it("lists the last 36 of more values, the oldest shown without a change", () => {
    const rows = seriesValueRows(seriesOf("long", Array.from({ length: 50 }, (_, i) => i)));
    expect(rows).toHaveLength(36);
    expect(rows[35]).toEqual({ time: fixtureDay + 14 * DAY, value: 14, change: null });
  });

  it("hints at the number of values and how often they come", () => {
    expect(chartHint(series)).toBe("30 values · daily");
    expect(chartHint(seriesOf("fed", [5.5, 5.25], { frequency: "changes" }))).toBe("2 values · each value holds until the next change");
  });
});

describe("event texts", () => {
  const at = Date.UTC(2024, 8, 18, 18, 0);

  it.each([
    [-0.25, `${MINUS}0.25 bp`],
    [25, "+25 bp"],
    [0, "0 bp"],
    [-50, `${MINUS}50 bp`],
  ])("the value %d reads %s", (value, text) => {
    expect(eventValueText(value)).toBe(text);
  });

  it("dates an all-day event by its day alone", () => {
    expect(eventTimeText(eventOf("a", at))).toBe("2024-09-18 18:00 UTC");
    expect(eventTimeText(eventOf("a", Date.UTC(2024, 8, 18), { allDay: true }))).toBe("2024-09-18");
  });

  it("names the next event with its detail and time", () => {
    expect(nextEventLine(eventOf("a", at, { title: "FOMC statement", detail: "Rate decision" }))).toBe("Next, FOMC statement · Rate decision · 2024-09-18 18:00 UTC");
    expect(nextEventLine(eventOf("a", at, { title: "FOMC statement" }))).toBe("Next, FOMC statement · 2024-09-18 18:00 UTC");
  });
});

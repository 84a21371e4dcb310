import { beforeEach, describe, expect, it, vi } from "vitest";
import { installMemoryStorage } from "../../testing/memoryStorage";
import { eventLabel, eventLine, eventMarks, eventsSwitch, type CalendarEvent } from "./calendarEvents";

const H = 3_600_000;
const event = (time: number, over: Partial<CalendarEvent> = {}): CalendarEvent => ({
  id: String(time),
  time,
  allDay: false,
  title: "Rate decision",
  detail: "",
  scheduled: false,
  value: null,
  ...over,
});
const times = Array.from({ length: 100 }, (_, i) => i * H);

describe("event marks", () => {
  it("marks thirty events apart on screen without vertical lines", () => {
    const events = Array.from({ length: 30 }, (_, i) => event(i * 3 * H));
    const { groups, lines } = eventMarks(events, times, H, 0, 100, (i) => i * 20);
    expect(groups).toHaveLength(30);
    expect(lines).toBe(false);
  });

  it("groups events within 10 px, keeps only the visible window and tags rates and schedules", () => {
    const events = [
      event(10 * H, { value: 25, scheduled: true }),
      event(10 * H + 1, { scheduled: true }),
      event(12 * H, { scheduled: true }),
      event(12.5 * H),
      event(50 * H),
      event(60 * H),
    ];
    // Candles 10 to 20 are visible, 4 px apart.
    const { groups, lines } = eventMarks(events, times, H, 10, 20, (i) => i * 4);
    expect(lines).toBe(true);
    expect(groups.map((g) => [g.x, g.events.length, g.rate, g.scheduled])).toEqual([[0, 4, true, false]]);
    const apart = eventMarks(events, times, H, 10, 20, (i) => i * 12).groups;
    expect(apart.map((g) => [g.x, g.events.length, g.rate, g.scheduled])).toEqual([
      [0, 2, true, true],
      [24, 2, false, false],
    ]);
    // The window ends with the last visible candle: the event at its close is out.
    expect(eventMarks([event(20 * H)], times, H, 10, 20, (i) => i).groups).toEqual([]);
    expect(eventMarks(events, [], H, 0, 0, (i) => i).groups).toEqual([]);
  });

  it("writes a tooltip line per event", () => {
    const at = Date.UTC(2024, 2, 20, 18, 0);
    expect(eventLine(event(at, { title: "FOMC", detail: "Rates held", scheduled: true }))).toBe(
      "2024-03-20 18:00 UTC  ·  FOMC  ·  Rates held · Scheduled",
    );
    expect(eventLine(event(Date.UTC(2024, 2, 20), { allDay: true, title: "CPI" }))).toBe("2024-03-20  ·  CPI");
  });

  it("labels the crosshair candle's events, right of the line when they fit", () => {
    const events = [event(5 * H, { title: "CPI" }), event(5 * H + 10, { title: "FOMC" }), event(9 * H)];
    // "CPI and 1 more": 14 characters, 96 px wide.
    expect(eventLabel(events, 5 * H, 6 * H, 100, 10, 0, 500)).toEqual({ text: "CPI and 1 more", x: 106, y: 12, width: 96, height: 16 });
    expect(eventLabel(events, 5 * H, 6 * H, 450, 10, 0, 500)?.x).toBe(348);
    expect(eventLabel(events, 5 * H, 6 * H, 50, 10, 0, 120)?.x).toBe(0);
    expect(eventLabel(events, 6 * H, 7 * H, 100, 10, 0, 500)).toBeNull();
  });
});

describe("events switch", () => {
  beforeEach(() => void installMemoryStorage());

  it("is one page-wide flag that tells every chart", () => {
    const seen = vi.fn();
    const off = eventsSwitch.subscribe(seen);
    expect(eventsSwitch.get()).toBe(false);
    eventsSwitch.set(true);
    expect(eventsSwitch.get()).toBe(true);
    expect(localStorage.getItem("velmar.market.chart.events.v1")).toBe('{"all":true}');
    eventsSwitch.set(false);
    expect(localStorage.getItem("velmar.market.chart.events.v1")).toBe("{}");
    expect(seen).toHaveBeenCalledTimes(2);
    off();
  });
});

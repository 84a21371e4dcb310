import { expect, it } from "vitest";
import type { CalendarEvent } from "./calendarEvents";
import { candleCloseTime, countdownText, msToNextSecond, nextTimedEvent, secondsLeft } from "./countdown";

it.each([
  [90_061_000, "1d 01:01:01"],
  [86_399_000, "23:59:59"],
  [1, "00:00:01"],
  [0, "00:00:00"],
  [-5_000, "00:00:00"],
  [3 * 86_400_000, "3d 00:00:00"],
])("countdownText for a target %i ms ahead is %s", (ahead, text) => {
  expect(countdownText(1_000_000 + ahead, 1_000_000)).toBe(text);
});

it("counts whole seconds up and the time to the next second", () => {
  expect(secondsLeft(1_500, 0)).toBe(2);
  expect(secondsLeft(0, 1_500)).toBe(0);
  expect(msToNextSecond(12_345)).toBe(655);
  expect(msToNextSecond(12_000)).toBe(1_000);
  expect(candleCloseTime(3_600_000, 3_600)).toBe(7_200_000);
});

it("takes the earliest timed event after now", () => {
  const event = (id: string, time: number, allDay = false): CalendarEvent => ({
    id,
    time,
    allDay,
    title: id,
    detail: "",
    scheduled: true,
    value: null,
  });
  const events = [event("late", 900), event("past", 100), event("day", 300, true), event("next", 500)];
  expect(nextTimedEvent(events, 200)?.id).toBe("next");
  expect(nextTimedEvent(events, 900)).toBeNull();
});

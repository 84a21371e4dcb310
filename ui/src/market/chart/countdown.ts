// Countdowns to a candle's close or a calendar event, for the terminal widgets and the World data views.
import type { CalendarEvent } from "./calendarEvents";

/** Whole seconds until the target, never below 0. */
export const secondsLeft = (target: number, now: number): number => Math.max(0, Math.ceil((target - now) / 1000));

const two = (n: number): string => String(n).padStart(2, "0");

/** HH:MM:SS until the target, led by the day count ("1d 01:01:01") when a whole day is left. */
export function countdownText(target: number, now: number): string {
  const total = secondsLeft(target, now);
  const days = Math.floor(total / 86_400);
  const rest = total - days * 86_400;
  const clock = `${two(Math.floor(rest / 3600))}:${two(Math.floor((rest % 3600) / 60))}:${two(rest % 60)}`;
  return days > 0 ? `${days}d ${clock}` : clock;
}

/** Milliseconds to the next whole second. */
export const msToNextSecond = (now: number): number => 1000 - (((now % 1000) + 1000) % 1000);

export const candleCloseTime = (openTime: number, intervalSeconds: number): number => openTime + intervalSeconds * 1000;

/** The earliest event that is not all-day and lies after now. */
export function nextTimedEvent(events: readonly CalendarEvent[], now: number): CalendarEvent | null {
  let next: CalendarEvent | null = null;
  for (const e of events) if (!e.allDay && e.time > now && (next === null || e.time < next.time)) next = e;
  return next;
}

import type { CalendarEventsState } from "./useCalendarEvents";

/** The page-wide switch of calendar event marks. */
export function EventsButton({ events }: { events: CalendarEventsState }) {
  const title = events.error
    ? `Calendar events could not be loaded: ${events.error}`
    : "Mark central bank meetings, rate changes and statistics releases from the Calendar on every chart";
  return (
    <button type="button" className={`chart-tool${events.on ? " is-on" : ""}`} aria-pressed={events.on} title={title} onClick={events.toggle}>
      {events.error ? "Events !" : "Events"}
    </button>
  );
}

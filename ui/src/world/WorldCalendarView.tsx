import { useMemo, type ReactNode } from "react";
import type { WorldData, WorldEvent } from "./worldData";
import { splitEvents } from "./worldDataModel";
import { NextWorldEvent } from "./NextWorldEvent";
import { WorldEventRow } from "./WorldEventRow";
import "./world.css";

/** The Past table lists at most this many events. */
export const pastShown = 200;

function EventPanel({ name, aside, className, children }: { name: string; aside: string; className: string; children: ReactNode }) {
  return (
    <section className={`terminal-panel world-calendar-panel ${className}`} aria-label={name}>
      <header className="terminal-panel-header">
        <h3 className="terminal-panel-title terminal-title">{name}</h3>
        <span className="terminal-panel-aside">{aside}</span>
      </header>
      <div className="terminal-panel-body">{children}</div>
    </section>
  );
}

function EventTable({ events }: { events: readonly WorldEvent[] }) {
  return (
    <table className="world-events">
      <tbody>
        {events.map((event) => (
          <WorldEventRow key={event.id} event={event} />
        ))}
      </tbody>
    </table>
  );
}

/** The calendar of the snapshot: the next event, the events ahead and the latest past ones. */
export function WorldCalendarView({ data }: { data: Pick<WorldData, "events"> }) {
  const { ahead, past } = useMemo(() => splitEvents(data.events, Date.now()), [data.events]);
  return (
    <section className="world-calendar market-body" aria-label="Calendar">
      <header className="world-calendar-header">
        <h2 className="world-calendar-title">Calendar</h2>
        <p className="world-calendar-line">Central bank meetings, policy rate changes and statistics releases, in UTC</p>
        <NextWorldEvent data={data} />
      </header>
      <div className="world-calendar-grid">
        <EventPanel name="Ahead" aside={`${ahead.length} events`} className="is-ahead">
          {ahead.length > 0 ? <EventTable events={ahead} /> : <p className="stat-note">No events ahead in this snapshot.</p>}
        </EventPanel>
        <EventPanel name="Past" aside={`${past.length} events, latest first`} className="is-past">
          <EventTable events={past.slice(0, pastShown)} />
        </EventPanel>
      </div>
    </section>
  );
}

import { eventLabel, eventLine, eventMarks, type CalendarEvent } from "./calendarEvents";

export interface EventMarksProps {
  events: readonly CalendarEvent[];
  times: readonly number[];
  spacing: number;
  start: number;
  end: number;
  x: (visibleIndex: number) => number;
  top: number;
  bottom: number;
}

/** A mark per group of calendar events on screen, with a vertical line while there are few groups. */
export function EventMarks({ events, times, spacing, start, end, x, top, bottom }: EventMarksProps) {
  const { groups, lines } = eventMarks(events, times, spacing, start, end, x);
  if (groups.length === 0) return null;
  return (
    <g className="chart-events">
      {groups.map((group, i) => (
        <g key={i} className={`chart-event${group.rate ? " is-rate" : ""}${group.scheduled ? " is-scheduled" : ""}`}>
          {lines && <line x1={group.x} x2={group.x} y1={top} y2={bottom} />}
          <path className="chart-event-mark" d={`M${group.x} ${bottom - 9}l4.5 4.5l-4.5 4.5l-4.5-4.5Z`}>
            <title>{group.events.map(eventLine).join("\n")}</title>
          </path>
        </g>
      ))}
    </g>
  );
}

export interface EventLabelProps {
  events: readonly CalendarEvent[];
  from: number;
  to: number;
  x: number;
  top: number;
  left: number;
  right: number;
}

/** The titles of the events within the crosshair candle. */
export function EventLabel({ events, from, to, x, top, left, right }: EventLabelProps) {
  const box = eventLabel(events, from, to, x, top, left, right);
  if (!box) return null;
  return (
    <g className="chart-event-label">
      <rect x={box.x} y={box.y} width={box.width} height={box.height} rx={2} />
      <text x={box.x + 6} y={top + 13}>
        {box.text}
      </text>
    </g>
  );
}

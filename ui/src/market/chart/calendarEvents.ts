// Calendar events on charts: the page-wide Events switch, where the events come from, their marks
// grouped by place on screen, their tooltip lines and the label at the crosshair.
//
//   const { groups, lines } = eventMarks(events, times, spacing, start, end, x);
import { utcMinuteText } from "../marketFormat";
import { chartEventsStore } from "./chartPrefs";
import { timeToIndex } from "./chartDrawings";

/** An announced event as the World data answer holds it. */
export interface CalendarEvent {
  id: string;
  /** Unix milliseconds. */
  time: number;
  allDay: boolean;
  title: string;
  detail: string | null;
  scheduled: boolean;
  /** A rate change in basis points, or null. */
  value: number | null;
}

/** Where the charts take their events from: the World data the page keeps, loaded on demand. */
export interface CalendarSource {
  kept(): { events: CalendarEvent[] } | null;
  load(refresh: boolean): Promise<{ events: CalendarEvent[] }>;
}

let source: CalendarSource | null = null;

/** Installs the World data behind the charts' events; until then charts have no events to mark. */
export function setCalendarSource(next: CalendarSource | null): void {
  source = next;
}

export const calendarSource = (): CalendarSource | null => source;

const switchKey = "all";
const switchListeners = new Set<() => void>();
let switchOn: boolean | null = null;

/** The page-wide Events switch: one chart turning it on turns it on for every chart. Read from storage once. */
export const eventsSwitch = {
  get: (): boolean => (switchOn ??= chartEventsStore.get(switchKey)),
  set(on: boolean) {
    switchOn = on;
    chartEventsStore.set(switchKey, on);
    for (const listener of [...switchListeners]) listener();
  },
  subscribe(listener: () => void): () => void {
    switchListeners.add(listener);
    return () => void switchListeners.delete(listener);
  },
};

export interface EventGroup {
  x: number;
  events: CalendarEvent[];
  rate: boolean;
  scheduled: boolean;
}

/** Events closer than this join the previous group. */
const groupPx = 10;
/** More groups than this get marks without vertical lines. */
const maxLinedGroups = 24;

/** The events of the visible candles [start, end), grouped by place; `lines` says whether the groups get vertical lines. */
export function eventMarks(
  events: readonly CalendarEvent[],
  times: readonly number[],
  spacing: number,
  start: number,
  end: number,
  x: (visibleIndex: number) => number,
): { groups: EventGroup[]; lines: boolean } {
  if (events.length === 0 || times.length === 0 || end <= start) return { groups: [], lines: false };
  const from = times[start];
  const to = times[end - 1] + spacing;
  const groups: EventGroup[] = [];
  for (const event of events) {
    if (!(event.time >= from && event.time < to)) continue;
    const at = x(Math.floor(timeToIndex(times, spacing, event.time)) - start);
    const last = groups[groups.length - 1];
    if (last && Math.abs(at - last.x) <= groupPx) {
      last.events.push(event);
      last.rate ||= event.value !== null;
      last.scheduled &&= event.scheduled;
    } else {
      groups.push({ x: at, events: [event], rate: event.value !== null, scheduled: event.scheduled });
    }
  }
  return { groups, lines: groups.length <= maxLinedGroups };
}

const separator = "  ·  ";

/** One tooltip line: time, title, detail, and whether it is scheduled. */
export function eventLine(e: CalendarEvent): string {
  const when = e.allDay ? utcMinuteText(e.time).slice(0, 10) : `${utcMinuteText(e.time)} UTC`;
  let line = `${when}${separator}${e.title}`;
  if (e.detail) line += `${separator}${e.detail}`;
  if (e.scheduled) line += " · Scheduled";
  return line;
}

export interface EventLabelBox {
  text: string;
  x: number;
  y: number;
  width: number;
  height: number;
}

/** The label of the events within the crosshair candle [from, to), or null when there are none. */
export function eventLabel(
  events: readonly CalendarEvent[],
  from: number,
  to: number,
  x: number,
  top: number,
  left: number,
  right: number,
): EventLabelBox | null {
  const inside = events.filter((e) => e.time >= from && e.time < to);
  if (inside.length === 0) return null;
  const text = inside.length > 1 ? `${inside[0].title} and ${inside.length - 1} more` : inside[0].title;
  const width = text.length * 6 + 12;
  const boxX = x + 6 + width <= right ? x + 6 : Math.max(left, x - 6 - width);
  return { text, x: boxX, y: top + 2, width, height: 16 };
}

import { useEffect, useState, useSyncExternalStore } from "react";
import { rejectionText } from "../../shell/ipc/transport";
import { calendarSource, eventsSwitch, type CalendarEvent } from "./calendarEvents";

export interface CalendarEventsState {
  on: boolean;
  toggle(): void;
  events: CalendarEvent[];
  error: string | null;
}

const none: CalendarEvent[] = [];

/** The page-wide Events switch and, while it is on, the events of the World data the page keeps. */
export function useCalendarEvents(enabled = true): CalendarEventsState {
  const on = useSyncExternalStore(eventsSwitch.subscribe, eventsSwitch.get) && enabled;
  const [loaded, setLoaded] = useState<{ events: CalendarEvent[]; error: string | null }>({ events: none, error: null });

  useEffect(() => {
    const source = calendarSource();
    if (!on || !source) return;
    const kept = source.kept();
    if (kept) return setLoaded({ events: kept.events, error: null });
    let live = true;
    source.load(false).then(
      (answer) => live && setLoaded({ events: answer.events, error: null }),
      (reason: unknown) => live && setLoaded({ events: none, error: rejectionText(reason) }),
    );
    return () => {
      live = false;
    };
  }, [on]);

  return {
    on,
    toggle: () => eventsSwitch.set(!eventsSwitch.get()),
    events: on ? loaded.events : none,
    error: on ? loaded.error : null,
  };
}

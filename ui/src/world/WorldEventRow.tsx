import { isShown } from "../shared/format";
import { directionOf } from "../market/marketFormat";
import type { WorldEvent } from "./worldData";
import { eventTimeText, eventValueText } from "./worldViewText";
import "./world.css";

/** One event of the Calendar: its time, title and detail, and its rate change or "Scheduled". */
export function WorldEventRow({ event }: { event: WorldEvent }) {
  const value = event.value;
  return (
    <tr className="world-event">
      <td className="world-event-time">{eventTimeText(event)}</td>
      <td className="world-event-title">
        <span>{event.title}</span>
        {event.detail && <span className="world-event-detail">{event.detail}</span>}
      </td>
      <td className="world-event-value">
        {isShown(value) ? (
          <span className={`is-${directionOf(value)}`}>{eventValueText(value)}</span>
        ) : (
          event.scheduled && <span className="world-event-scheduled">Scheduled</span>
        )}
      </td>
    </tr>
  );
}

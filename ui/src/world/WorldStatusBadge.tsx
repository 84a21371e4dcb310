import type { WorldSource } from "./worldData";
import { statusBadge } from "./worldViewText";
import "./world.css";

/** The publisher's check status: "Checked", "Last good data" or "No data". */
export function WorldStatusBadge({ source }: { source: WorldSource }) {
  const badge = statusBadge(source);
  return (
    <span className={`world-badge is-${badge.status}`} title={badge.tooltip}>
      {badge.text}
    </span>
  );
}

import { activityLabel } from "./activityText";
import type { AiControlState } from "./aiControl";
import { useRecentActivity } from "./useRecentActivity";
import "./AiIndicator.css";

/** The menu bar's mark that AI control is on, with the AI's last action; nothing while it is off. */
export function AiIndicator({ ai, onOpen }: { ai: AiControlState; onOpen: () => void }) {
  const active = useRecentActivity(ai.activity);
  if (!ai.status?.enabled) return null;
  const label = ai.activity ? activityLabel(ai.activity.method) : null;
  return (
    <button
      type="button"
      className={active ? "ai-indicator is-active" : "ai-indicator"}
      title="AI control is on. Click to manage it."
      aria-label={label ? `AI control on, last action: ${label}` : "AI control on"}
      onClick={onOpen}
    >
      <span className="ai-indicator-dot" aria-hidden="true" />
      <span className="ai-indicator-text">{label ? `AI control on · ${label}` : "AI control on"}</span>
    </button>
  );
}

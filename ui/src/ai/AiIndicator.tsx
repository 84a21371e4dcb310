import type { AiControlState } from "./aiControl";

/** Shows that AI control is on; nothing while it is off. */
export function AiIndicator({ ai, onOpen }: { ai: AiControlState; onOpen: () => void }) {
  if (!ai.status?.enabled) return null;
  return (
    <button type="button" className="ai-indicator" onClick={onOpen}>
      AI control on
    </button>
  );
}

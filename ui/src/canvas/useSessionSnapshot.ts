import { useSyncExternalStore } from "react";
import type { DocumentSession, SessionSnapshot } from "./session/documentSession";

/** The session's current snapshot; the component renders again whenever the session publishes. */
export function useSessionSnapshot(session: DocumentSession): SessionSnapshot {
  return useSyncExternalStore(session.subscribe, session.getSnapshot);
}

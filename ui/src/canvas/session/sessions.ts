// The page-wide sessions: at most one per environment, from its first opening until it is closed.
import { invoke } from "../../shell/ipc";
import type { GraphDocument } from "../../shared/graphDocument";
import { DocumentSession } from "./documentSession";
import { removeDraft } from "./draftJournal";

interface Entry {
  opening: Promise<DocumentSession>;
  session: DocumentSession | null;
}

const sessions = new Map<string, Entry>();

const saveEnvironment = (id: string, graph: GraphDocument) => invoke("environment_save", { id, graph });

/** The environment's session, loaded on first use; a failed load is not kept, so the next call loads again. */
export function openSession(id: string): Promise<DocumentSession> {
  const held = sessions.get(id);
  if (held) return held.opening;
  const entry: Entry = { opening: null!, session: null };
  entry.opening = invoke<GraphDocument>("environment_load", { id }).then(
    (graph) => {
      entry.session = new DocumentSession(id, structuredClone(graph), saveEnvironment);
      return entry.session;
    },
    (reason) => {
      if (sessions.get(id) === entry) sessions.delete(id);
      throw reason;
    },
  );
  sessions.set(id, entry);
  return entry.opening;
}

/** Saves the environment's open session now; true when it is saved or none is open. */
export function flushSession(id: string): Promise<boolean> {
  return sessions.get(id)?.session?.flush() ?? Promise.resolve(true);
}

/** Drops the environment's session (disposing it once it has opened) and its draft. */
export function closeSession(id: string): void {
  const entry = sessions.get(id);
  sessions.delete(id);
  removeDraft(id);
  entry?.opening.then(
    (session) => session.dispose(),
    () => {},
  );
}

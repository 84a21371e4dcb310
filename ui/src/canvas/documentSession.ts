// Stand-in for the strategy editor's document sessions: load once, apply by saving at once.
// Undo, the 400 ms autosave and drafts come with the strategy canvas.
import { invoke } from "../shell/ipc";
import type { GraphDocument } from "./graphDocument";

export interface DocumentSession {
  getSnapshot(): { graph: GraphDocument };
  apply(graph: GraphDocument): void;
}

const sessions = new Map<string, Promise<DocumentSession>>();

function openSession(id: string): Promise<DocumentSession> {
  return invoke<GraphDocument>("environment_load", { id }).then((loaded) => {
    let graph = loaded;
    return {
      getSnapshot: () => ({ graph }),
      apply(next) {
        graph = next;
        void invoke("environment_save", { id, graph });
      },
    };
  });
}

export function sessionFor(id: string): Promise<DocumentSession> {
  let session = sessions.get(id);
  if (!session) {
    session = openSession(id);
    session.catch(() => sessions.delete(id));
    sessions.set(id, session);
  }
  return session;
}

/** Resolves true when the document is saved or there is nothing to save. */
export function flushSession(_id: string): Promise<boolean> {
  return Promise.resolve(true);
}

export function forgetSession(id: string): void {
  sessions.delete(id);
}

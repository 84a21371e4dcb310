// The run the Engine shows per environment, and the listeners that follow it.
//
//   const stop = runRegistry.watchRun(environmentId, (run) => show(run));
//   runRegistry.setRun(environmentId, report);
import type { RunReport } from "../api/engineCommands";
import { announce, type Listener } from "../shared/announce";

/** The run shown for each environment, kept for the page's life, with listeners per environment. */
export class RunRegistry {
  private readonly runs = new Map<string, RunReport>();
  private readonly listeners = new Map<string, Set<Listener<RunReport>>>();

  /** Shows the run for the environment and tells its listeners, in the order they were added. */
  setRun(environmentId: string, run: RunReport): void {
    this.runs.set(environmentId, run);
    announce(this.listeners.get(environmentId) ?? [], run);
  }

  /** Keeps the run only when the environment has none yet; tells no listener. */
  offerRun(environmentId: string, run: RunReport): void {
    if (!this.runs.has(environmentId)) this.runs.set(environmentId, run);
  }

  getRun(environmentId: string): RunReport | null {
    return this.runs.get(environmentId) ?? null;
  }

  watchRun(environmentId: string, listener: Listener<RunReport>): () => void {
    let set = this.listeners.get(environmentId);
    if (!set) this.listeners.set(environmentId, (set = new Set()));
    const entry: Listener<RunReport> = (run) => listener(run);
    set.add(entry);
    return () => {
      set.delete(entry);
      if (set.size === 0 && this.listeners.get(environmentId) === set) this.listeners.delete(environmentId);
    };
  }
}

export const runRegistry = new RunRegistry();

import { useEffect, useState, useSyncExternalStore } from "react";
import type { StrategySnapshot } from "../canvas/StrategyCanvas";
import type { DocumentSession } from "../canvas/session/documentSession";
import { openSession } from "../canvas/session/sessions";
import { EngineView } from "./EngineView";
import { restoreRuns, type RestoredRuns } from "./restoreRuns";
import { failureText } from "./view/fileText";

export interface EngineEnvironmentProps {
  environmentId: string;
  /** The environment's name, for what the runs export. */
  name?: string;
  visible: boolean;
  onMarket?: (snapshot: StrategySnapshot) => void;
  onReady: () => void;
}

const noSession = () => () => {};

/** Loads one environment's graph and restored runs, then shows its Engine view. */
export function EngineEnvironment({ environmentId, name, visible, onMarket, onReady }: EngineEnvironmentProps) {
  const [restored, setRestored] = useState<RestoredRuns | null>(null);
  const [session, setSession] = useState<DocumentSession | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const [attempt, setAttempt] = useState(0);

  useEffect(() => {
    let live = true;
    void restoreRuns(environmentId).then((r) => live && setRestored(r));
    return () => {
      live = false;
    };
  }, [environmentId]);

  useEffect(() => {
    let live = true;
    setFailure(null);
    openSession(environmentId).then(
      (opened) => live && setSession(opened),
      (reason) => live && setFailure(failureText(reason)),
    );
    return () => {
      live = false;
    };
  }, [environmentId, attempt]);

  const graph = useSyncExternalStore(session?.subscribe ?? noSession, () => session?.getSnapshot().graph ?? null);
  const ready = restored !== null && graph !== null;
  useEffect(() => {
    if (ready) onReady();
  }, [ready, onReady]);

  if (failure !== null && graph === null) {
    return (
      <div className="engine-loading" role="alert">
        Could not open the environment: {failure}{" "}
        <button type="button" className="ui-button" onClick={() => setAttempt((n) => n + 1)}>
          Retry
        </button>
      </div>
    );
  }
  if (!ready) return <div className="engine-loading">Loading environment…</div>;
  return <EngineView environmentId={environmentId} name={name} graph={graph} visible={visible} onMarket={onMarket} restored={restored} />;
}

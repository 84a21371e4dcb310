import { useEffect, useState } from "react";
import { runRegistry, type RunReport } from "../engineApi";
import { restoreRuns } from "../restoreRuns";

/** The run shown for an environment: the registry's, following its announcements, and restored once after a restart. */
export function useShownRun(environmentId: string | null): RunReport | null {
  const [shown, setShown] = useState<{ id: string | null; run: RunReport | null }>(() => ({
    id: environmentId,
    run: environmentId ? runRegistry.getRun(environmentId) : null,
  }));
  useEffect(() => {
    if (!environmentId) return;
    let current = true;
    const show = (run: RunReport | null) => current && setShown({ id: environmentId, run });
    show(runRegistry.getRun(environmentId));
    const stop = runRegistry.watchRun(environmentId, show);
    restoreRuns(environmentId).then(
      () => show(runRegistry.getRun(environmentId)),
      () => {},
    );
    return () => {
      current = false;
      stop();
    };
  }, [environmentId]);
  return shown.id === environmentId ? shown.run : null;
}

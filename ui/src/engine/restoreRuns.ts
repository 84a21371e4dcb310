// Brings an environment's last runs back after a restart, once per page life.
import { engineCommands, type CalculationRun, type DownloadRequest, type RunReport } from "../api/engineCommands";
import { runRegistry, type RunRegistry } from "./runRegistry";
import { mergeEngineState, readEngineState, type EngineStateChanges } from "./engineState";

export type ComparisonRow =
  | { symbol: string; state: "done"; run: RunReport }
  | { symbol: string; state: "error"; error: string };

export interface RestoredComparison {
  rows: ComparisonRow[];
  request: DownloadRequest;
  heldOut: boolean;
  running: false;
}

export interface RestoredRuns {
  calculation: CalculationRun | null;
  comparison: RestoredComparison | null;
}

export const NOT_FINISHED = "Not finished before VELMAR closed. Compare again to run it.";

/** Rejections that say the stored run is gone for good: removed, damaged or an unknown id. */
const GONE = /^(run_missing|run_damaged|run_id):/;

export interface RestoreDeps {
  loadRun: (runId: string) => Promise<unknown>;
  registry: RunRegistry;
}

/** A restorer that answers each environment's first call again to every later caller. */
export function createRunRestorer({ loadRun, registry }: RestoreDeps): (environmentId: string) => Promise<RestoredRuns> {
  const answers = new Map<string, Promise<RestoredRuns>>();

  async function restore(environmentId: string): Promise<RestoredRuns> {
    const state = readEngineState(environmentId);
    const load = async <T>(runId: string | undefined, forget: EngineStateChanges | null): Promise<T | null> => {
      if (!runId) return null;
      try {
        return (await loadRun(runId)) as T;
      } catch (reason) {
        // A failure to reach the core keeps the id for the next page life.
        if (forget && GONE.test(String(reason))) mergeEngineState(environmentId, forget);
        return null;
      }
    };
    const backtest = registry.getRun(environmentId)
      ? Promise.resolve(null)
      : load<RunReport>(state.backtestRunId, { backtestRunId: undefined });
    const calculation = load<CalculationRun>(state.calculationRunId, { calculationRunId: undefined, calculationIndex: undefined });
    const rows = Promise.all(
      (state.comparison?.rows ?? []).map(async (row): Promise<ComparisonRow> => {
        const run = await load<RunReport>(row.runId, null);
        return run
          ? { symbol: row.symbol, state: "done", run }
          : { symbol: row.symbol, state: "error", error: row.error ?? NOT_FINISHED };
      }),
    );
    const [backtestRun, calculationRun, comparisonRows] = await Promise.all([backtest, calculation, rows]);
    if (backtestRun) registry.offerRun(environmentId, backtestRun);
    const stored = state.comparison;
    return {
      calculation: calculationRun,
      comparison:
        stored && comparisonRows.length > 0
          ? { rows: comparisonRows, request: stored.request, heldOut: stored.heldOut, running: false }
          : null,
    };
  }

  return (environmentId) => {
    let answer = answers.get(environmentId);
    if (!answer) answers.set(environmentId, (answer = restore(environmentId)));
    return answer;
  };
}

export const restoreRuns = createRunRestorer({ loadRun: engineCommands.loadRun, registry: runRegistry });

// Frozen series the Engine hands to the market workspace.
import type { CalculationOutput, CalculationRun, DatasetManifest, RunReport } from "../api/engineCommands";
import { clampIndex } from "./runFormat";

export interface SnapshotProvenance {
  datasetId: string;
  source: string;
  fileName: string;
  state: "imported_test";
}

export interface StrategyOutputSnapshot {
  label: string;
  presentation: unknown;
  provenance: SnapshotProvenance;
  series: {
    unit: unknown;
    warmup: number;
    alignment: { market: unknown; timestamps: number[] };
    values: (number | null)[];
  };
}

function provenanceOf(dataset: DatasetManifest | undefined): SnapshotProvenance {
  return { datasetId: dataset?.id ?? "", source: dataset?.spec?.source ?? "", fileName: dataset?.fileName ?? "", state: "imported_test" };
}

/** A backtest's equity, in its quote currency. */
export function equitySeries(run: RunReport): StrategyOutputSnapshot {
  return {
    label: "Backtest equity",
    presentation: { kind: "series" },
    provenance: provenanceOf(run.dataset),
    series: {
      unit: { kind: "price", currency: run.currency },
      warmup: 0,
      alignment: { market: run.alignment, timestamps: run.timestamps ?? [] },
      values: run.equity ?? [],
    },
  };
}

/** One output of a calculation run, cut after the observation at `index`. */
export function calculationOutputSeries(run: CalculationRun, output: CalculationOutput, index: number): StrategyOutputSnapshot {
  const n = clampIndex(index, run.timestamps.length) + 1;
  return {
    label: output.label,
    presentation: output.presentation,
    provenance: provenanceOf(run.dataset),
    series: {
      unit: output.unit,
      warmup: output.warmup,
      alignment: { market: run.alignment, timestamps: run.timestamps.slice(0, n) },
      values: output.values.slice(0, n),
    },
  };
}

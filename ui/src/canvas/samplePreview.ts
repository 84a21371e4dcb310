// The sample calculation of the selected node: `strategy_calculate` over the built-in sample data,
// with a sequence guard so that only the answer to the latest request is shown, and the texts of
// its result.
//
//   const preview = createSamplePreview();
//   void preview.calculate(graph, "n1");   // running, then a result or an error
//   preview.reset();                       // empty; a late answer of the call above is dropped
import { failureText } from "../explorer/failureText";
import { invoke } from "../shell/ipc";
import { formatNumber, utcMinute } from "../shared/format";
import type { GraphDocument } from "../shared/graphDocument";

/** A frozen series handed to the Market workspace. */
export interface StrategySnapshot {
  label: string;
  series: unknown;
  presentation: unknown;
  provenance?: unknown;
}

export interface SeriesUnit {
  kind: string;
  currency?: string;
  name?: string;
}

export interface CalculatedSeries {
  alignment: { market: { symbol?: string } & Record<string, unknown>; timestamps: number[] };
  unit: SeriesUnit;
  values: (number | null)[];
  warmup: number;
}

export type PreviewState =
  | { state: "empty" }
  | { state: "running" }
  | { state: "result"; series: CalculatedSeries }
  | { state: "error"; text: string };

export type Calculate = (graph: GraphDocument, nodeId: string) => Promise<CalculatedSeries>;

export const calculateNode: Calculate = (graph, nodeId) => invoke<CalculatedSeries>("strategy_calculate", { graph, nodeId });

export interface SamplePreview {
  getState(): PreviewState;
  subscribe(listener: () => void): () => void;
  /** Back to empty; any answer still on its way is dropped. */
  reset(): void;
  calculate(graph: GraphDocument, nodeId: string): Promise<void>;
}

const EMPTY: PreviewState = { state: "empty" };

export function createSamplePreview(calculate: Calculate = calculateNode): SamplePreview {
  let sequence = 0;
  let state: PreviewState = EMPTY;
  const listeners = new Set<() => void>();
  const set = (next: PreviewState) => {
    if (next === state) return;
    state = next;
    for (const listener of [...listeners]) listener();
  };
  return {
    getState: () => state,
    subscribe(listener) {
      listeners.add(listener);
      return () => void listeners.delete(listener);
    },
    reset() {
      sequence += 1;
      set(EMPTY);
    },
    async calculate(graph, nodeId) {
      const mine = ++sequence;
      set({ state: "running" });
      let next: PreviewState;
      try {
        next = { state: "result", series: await calculate(graph, nodeId) };
      } catch (reason) {
        next = { state: "error", text: failureText(reason, "Unknown error") };
      }
      if (mine === sequence) set(next);
    },
  };
}

export const UNKNOWN_VALUE = "Unavailable / warmup";

/** The unit as the preview names it: its currency, else its name, else its kind. */
export function unitLabel(unit: SeriesUnit | undefined): string {
  return unit?.currency || unit?.name || unit?.kind || "";
}

export function previewSummary(series: CalculatedSeries): string {
  return `${series.alignment?.market?.symbol ?? ""} · ${unitLabel(series.unit)} · UTC · Warmup: ${series.warmup ?? 0}`;
}

export interface PreviewRow {
  date: string;
  value: string;
}

/** One row per value: its UTC date and the number in en-US form with at most 8 fraction digits. */
export function previewRows(series: CalculatedSeries): PreviewRow[] {
  const values = Array.isArray(series.values) ? series.values : [];
  const times = Array.isArray(series.alignment?.timestamps) ? series.alignment.timestamps : [];
  return values.map((v, i) => ({
    date: utcMinute(times[i]).slice(0, 10),
    value: typeof v === "number" && Number.isFinite(v) ? formatNumber(v, { maxDigits: 8 }) : UNKNOWN_VALUE,
  }));
}

/** The sample calculation is offered for kinds that calculate and have outputs, none of them candles. */
export function offersPreview(entry: { executable: boolean; outputs: { type: string }[] } | undefined): boolean {
  return !!entry && entry.executable && entry.outputs.length > 0 && entry.outputs.every((o) => o.type !== "candles");
}

import { formatNumber } from "../../shared/format";
import type { StrategySnapshot } from "../../canvas/StrategyCanvas";
import type { CalculationOutput, CalculationRun } from "../../api/engineCommands";
import { graphSignature } from "../graphSignature";
import { calculationOutputSeries } from "../outputSeries";
import { clampIndex } from "../runFormat";

export interface CalculationResultsProps {
  run: CalculationRun;
  observation: number;
  onObservation: (index: number) => void;
  /** The signature of the graph on the canvas now. */
  currentSignature: string;
  chosenId: string | undefined;
  onMarket?: (snapshot: StrategySnapshot) => void;
}

const valueText = (v: number | null | undefined) =>
  typeof v === "number" && Number.isFinite(v) ? formatNumber(v, { maxDigits: 8 }) : "Unavailable / warmup";

function unitText(unit: unknown): string {
  if (typeof unit !== "object" || unit === null) return "";
  const u = unit as { currency?: unknown; name?: unknown; kind?: unknown };
  for (const v of [u.currency, u.name, u.kind]) if (typeof v === "string" && v !== "") return v;
  return "";
}

/** One calculation run: every output's value at the chosen observation. */
export function CalculationResults({ run, observation, onObservation, currentSignature, chosenId, onMarket }: CalculationResultsProps) {
  const n = run.timestamps.length;
  const at = clampIndex(observation, n);
  const time = run.timestamps[at];
  const stale = run.graphSnapshot !== undefined && graphSignature(run.graphSnapshot) !== currentSignature;
  const ignored = run.ignoredNodes?.length ?? 0;
  const open = (output: CalculationOutput) => onMarket?.(calculationOutputSeries(run, output, at));
  return (
    <section className="csv-run-results engine-card" aria-label="CSV run results">
      <h3>Calculation</h3>
      <p className="cr-line">
        {run.dataset?.spec?.symbol} · {run.dataset?.fileName} · {n} observations · {run.outputs.length} outputs · Frozen snapshot
      </p>
      {stale && (
        <p className="csv-run-warning">
          Strategy changed. These are the retained results of the earlier snapshot. Run again to calculate the current graph.
        </p>
      )}
      {run.dataset?.id !== chosenId && <p className="csv-run-warning">The selected dataset differs from this frozen run.</p>}
      {ignored > 0 && (
        <p className="csv-run-warning">{ignored} isolated prototype/historical nodes were excluded. Their saved data is retained.</p>
      )}
      <div className="cr-step">
        <button type="button" className="ui-button" aria-label="Previous observation" disabled={at <= 0} onClick={() => onObservation(at - 1)}>
          Previous
        </button>
        <span className="cr-position">
          {at + 1} / {n}
        </span>
        <button type="button" className="ui-button" aria-label="Next observation" disabled={at >= n - 1} onClick={() => onObservation(at + 1)}>
          Next
        </button>
        <input
          type="range"
          aria-label="Observation"
          min={1}
          max={Math.max(1, n)}
          value={at + 1}
          onChange={(e) => onObservation(clampIndex(Number(e.target.value) - 1, n))}
        />
        <time className="cr-time">{Number.isFinite(time) ? new Date(time).toISOString() : "—"}</time>
      </div>
      <div className="cr-scroll">
        <table className="cr-table">
          <thead>
            <tr>
              <th scope="col">Node</th>
              <th scope="col">Value</th>
              <th scope="col">Unit</th>
              <th scope="col">View</th>
            </tr>
          </thead>
          <tbody>
            {run.outputs.map((output) => (
              <tr key={output.nodeId}>
                <th scope="row" title={output.nodeId}>
                  {output.label}
                </th>
                <td>{valueText(output.values[at])}</td>
                <td>{unitText(output.unit)}</td>
                <td>
                  {onMarket && (
                    <button type="button" className="ui-button" aria-label={`Open ${output.label} CSV output in Market`} onClick={() => open(output)}>
                      Chart
                    </button>
                  )}
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      </div>
      <p className="cr-note">Charts end at the selected observation.</p>
    </section>
  );
}

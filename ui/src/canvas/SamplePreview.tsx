import { useEffect, useState, useSyncExternalStore } from "react";
import type { KindEntry } from "./catalogView";
import { DiagnosticNotice } from "./DiagnosticNotice";
import { diagnostic } from "./diagnostics";
import type { GraphDocument } from "../shared/graphDocument";
import { createSamplePreview, previewRows, previewSummary, type StrategySnapshot } from "./samplePreview";

export interface SamplePreviewProps {
  /** The session's current document. */
  graph: GraphDocument;
  nodeId: string;
  entry: KindEntry;
  /** Given when the Market workspace can take a calculated output. */
  onMarket?: (snapshot: StrategySnapshot) => void;
}

/** "Sample calculation": the selected node computed on the built-in sample data. */
export function SamplePreview({ graph, nodeId, entry, onMarket }: SamplePreviewProps) {
  const [preview] = useState(createSamplePreview);
  const state = useSyncExternalStore(preview.subscribe, preview.getState);

  // A result never outlives the nodes and connections it was computed from.
  useEffect(() => {
    preview.reset();
    return () => preview.reset();
  }, [preview, graph.nodes, graph.edges, nodeId]);

  const running = state.state === "running";
  return (
    <section className="inspector-section sample-preview" aria-label="Calculation preview">
      <h3>Sample calculation</h3>
      <p className="inspector-hint">Built-in synthetic dataset v1 · No live prices or exchange history.</p>
      <button type="button" className="inspector-button" disabled={running} onClick={() => void preview.calculate(graph, nodeId)}>
        {running ? "Calculating…" : "Calculate selected node"}
      </button>
      {state.state === "error" && <DiagnosticNotice diagnostic={diagnostic(state.text, graph, null)} />}
      {state.state === "result" && (
        <>
          {onMarket && (
            <button
              type="button"
              className="inspector-button"
              onClick={() => onMarket({ label: entry.label, series: state.series, presentation: entry.preview })}
            >
              Open output in Market
            </button>
          )}
          <p className="sample-summary">{previewSummary(state.series)}</p>
          <table className="sample-table">
            <caption>Sample observations and calculated values</caption>
            <thead>
              <tr>
                <th scope="col">Date (UTC)</th>
                <th scope="col">Value</th>
              </tr>
            </thead>
            <tbody>
              {previewRows(state.series).map((row, i) => (
                <tr key={i}>
                  <td>{row.date}</td>
                  <td>{row.value}</td>
                </tr>
              ))}
            </tbody>
          </table>
        </>
      )}
    </section>
  );
}

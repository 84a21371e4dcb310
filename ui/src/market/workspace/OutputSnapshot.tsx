import type { StrategySnapshot } from "../../canvas/StrategyCanvas";
import "./workspace.css";

const isRecord = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);
const text = (v: unknown): string | null => (typeof v === "string" && v.trim() !== "" ? v : null);

/** The unit as a word: its currency, else its name, else its kind. */
export function unitText(unit: unknown): string {
  if (!isRecord(unit)) return "";
  return text(unit.currency) ?? text(unit.name) ?? text(unit.kind) ?? "";
}

/** What the snapshot's note and description say about it. */
export function snapshotFacts(preview: StrategySnapshot) {
  const series = isRecord(preview.series) ? preview.series : {};
  const alignment = isRecord(series.alignment) ? series.alignment : {};
  const market = isRecord(alignment.market) ? alignment.market : {};
  const provenance = isRecord(preview.provenance) ? preview.provenance : null;
  const historical = provenance !== null;
  const note = [text(market.symbol), unitText(series.unit), historical ? "Historical data" : "Synthetic demo", "Frozen snapshot"].filter(
    (part): part is string => part !== null && part !== "",
  );
  return {
    note: note.join(" · "),
    source: provenance ? [text(provenance.fileName), text(provenance.source)].filter(Boolean).join(" · ") : null,
    description: `${preview.label} ${historical ? "imported data" : "sample"} output chart`,
  };
}

/** A frozen series sent from the Strategy side or the Engine, shown above the blocks until dismissed. */
export function OutputSnapshot({ preview, onDismiss }: { preview: StrategySnapshot; onDismiss: () => void }) {
  const facts = snapshotFacts(preview);
  return (
    <section className="output-snapshot" aria-label="Strategy output snapshot">
      <header className="output-snapshot-header">
        <h2 className="terminal-title">Strategy output snapshot · {preview.label}</h2>
        <button type="button" className="output-snapshot-close" onClick={onDismiss}>
          Close output snapshot
        </button>
      </header>
      <p className="output-snapshot-note">{facts.note}</p>
      {facts.source !== null && (
        <details className="output-snapshot-source">
          <summary>Source details</summary>
          <p>{facts.source}</p>
        </details>
      )}
      <div className="output-snapshot-chart" role="img" aria-label={facts.description}>
        The series chart is not available in this version.
      </div>
    </section>
  );
}

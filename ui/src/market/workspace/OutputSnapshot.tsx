import { useMemo } from "react";
import type { StrategySnapshot } from "../../canvas/StrategyCanvas";
import { SeriesChart } from "../chart/SeriesChart";
import type { ChartSeries } from "../chart/seriesChartGeometry";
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

const isNumber = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v);
const isValue = (v: unknown): v is number | null => v === null || typeof v === "number";

/** The snapshot's series as the chart reads it; what is not a list of times and values reads as no values. */
export function snapshotSeries(preview: StrategySnapshot): ChartSeries {
  const series = isRecord(preview.series) ? preview.series : {};
  const alignment = isRecord(series.alignment) ? series.alignment : {};
  const times = Array.isArray(alignment.timestamps) && alignment.timestamps.every(isNumber) ? alignment.timestamps : [];
  const values = Array.isArray(series.values) && series.values.every(isValue) ? series.values : [];
  return { unit: { kind: unitText(series.unit) }, alignment: { timestamps: times }, values };
}

/** The fixed low and high ends of the snapshot's value scale, when its presentation gives two numbers. */
export function snapshotBounds(preview: StrategySnapshot): readonly [number, number] | null {
  const bounds = isRecord(preview.presentation) ? preview.presentation.bounds : null;
  return Array.isArray(bounds) && bounds.length === 2 && bounds.every(isNumber) ? [bounds[0], bounds[1]] : null;
}

/** A frozen series sent from the Strategy side or the Engine, shown above the blocks until dismissed. */
export function OutputSnapshot({ preview, onDismiss }: { preview: StrategySnapshot; onDismiss: () => void }) {
  const facts = snapshotFacts(preview);
  const series = useMemo(() => snapshotSeries(preview), [preview]);
  const presentation = useMemo(() => ({ bounds: snapshotBounds(preview) }), [preview]);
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
      <div className="output-snapshot-chart">
        <SeriesChart series={series} label={facts.description} presentation={presentation} />
      </div>
    </section>
  );
}

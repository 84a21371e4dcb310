import type { DatasetManifest } from "../../api/engineCommands";
import { dataSourceLabel } from "./provenance";

/** Where the candles come from, collapsed to one line until opened. */
export function DataSourceFacts({ dataset }: { dataset: Pick<DatasetManifest, "fileName" | "contentSha256" | "spec"> }) {
  const spec = dataset.spec;
  const facts: [string, string][] = [
    ["From", spec?.source ?? ""],
    ["File", dataset.fileName],
    ["Prices in", spec?.quoteCurrency ?? ""],
    ["Volume in", spec?.baseCurrency ?? ""],
    ["Content SHA-256", dataset.contentSha256],
  ];
  return (
    <details className="data-facts" aria-label="Data source">
      <summary>Data: {dataSourceLabel(spec)}</summary>
      <dl>
        {facts.map(([term, value]) => (
          <div key={term}>
            <dt>{term}</dt>
            <dd className={term === "Content SHA-256" ? "is-digest" : undefined}>{value}</dd>
          </div>
        ))}
      </dl>
    </details>
  );
}

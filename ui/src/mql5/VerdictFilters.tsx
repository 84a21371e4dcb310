import { useStore } from "zustand";
import type { ReaderState, ReaderStore } from "./readerStore";
import { verdictButtons, type TranslationSummary } from "./translation";

const selectHidden = (s: ReaderState) => s.hidden;

/** One toggle per verdict with its count; a pressed verdict is marked and listed. */
export function VerdictFilters({ reader, summary }: { reader: ReaderStore; summary: TranslationSummary }) {
  const hidden = useStore(reader, selectHidden);
  const { toggleVerdict } = reader.getState();
  return (
    <div className="mql5-filters" role="group" aria-label="Findings shown">
      {verdictButtons.map(({ verdict, label, hint }) => (
        <button
          key={verdict}
          type="button"
          className={`mql5-filter is-${verdict}`}
          aria-pressed={!hidden.has(verdict)}
          title={hint}
          onClick={() => toggleVerdict(verdict)}
        >
          <span className="mql5-filter-swatch" aria-hidden="true" />
          {label}
          <span className="mql5-filter-count">{summary[verdict] ?? 0}</span>
        </button>
      ))}
    </div>
  );
}

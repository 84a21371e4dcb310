import { useStore } from "zustand";
import { PieceList } from "./PieceList";
import { PointSizeForm } from "./PointSizeForm";
import type { ReaderState, ReaderStore } from "./readerStore";
import type { Mql5Translation } from "./translation";
import { VerdictFilters } from "./VerdictFilters";

const selectBusy = (s: ReaderState) => s.busy;

/** The rule in words, each row only when the translation has it. */
function RuleRows({ summary }: { summary: Mql5Translation["summary"] }) {
  const rows = [
    { term: "Long entry", text: summary.entry },
    { term: "Long exit", text: summary.exit },
    {
      term: "Candles",
      text: summary.timeframe && `The code reads ${summary.timeframe} candles. Run the backtest on ${summary.timeframe} data.`,
    },
  ].filter((row) => row.text);
  if (rows.length === 0) return null;
  return (
    <dl className="mql5-rule">
      {rows.map(({ term, text }) => (
        <div key={term}>
          <dt>{term}</dt>
          <dd>{text}</dd>
        </div>
      ))}
    </dl>
  );
}

/** What the translation found: headline, point size, filters, rule, build and the findings. */
export function FindingsReport({ reader, result }: { reader: ReaderStore; result: Mql5Translation }) {
  const busy = useStore(reader, selectBusy);
  const { summary, decidedInputs } = result;
  return (
    <section className="mql5-report" aria-label="What VELMAR found">
      <p className="mql5-headline">{summary.headline}</p>
      {result.usesPoints && <PointSizeForm reader={reader} />}
      <VerdictFilters reader={reader} summary={summary} />
      <RuleRows summary={summary} />
      {result.graph && (
        <div className="mql5-build">
          <button type="button" className="mql5-button is-primary" disabled={busy} onClick={() => void reader.getState().build()}>
            Build the graph in a new environment
          </button>
          {summary.unsupported > 0 && (
            <p className="mql5-note">
              The pieces with no equivalent are left out, so the graph enters at least as often as the code would. Read them
              before you trust a backtest.
            </p>
          )}
        </div>
      )}
      {decidedInputs.length > 0 && (
        <details className="mql5-inputs">
          <summary>Read with the default inputs ({decidedInputs.length} decided a branch)</summary>
          <ul>
            {decidedInputs.map((input, i) => (
              <li key={i}>
                {input.name} = {input.value}
              </li>
            ))}
          </ul>
        </details>
      )}
      <PieceList reader={reader} pieces={result.pieces} />
    </section>
  );
}

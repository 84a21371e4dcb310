import { useState } from "react";
import type { BacktestRun, ValidationPart } from "../runReport";
import { CardHeading, signTone } from "./CardHeading";
import { blindness, isRevealed, outOfSampleNote, outOfSampleVerdict, saveReveal } from "./outOfSample";
import { count, isShown, percent, signed } from "./resultFormat";
import "./ResultCards.css";

export interface OutOfSampleCardProps {
  report: BacktestRun;
  /** Told once the held-out part has been revealed. */
  onReveal?: () => void;
}

const excess = (p: ValidationPart) =>
  isShown(p.returnPct) && isShown(p.benchmarkReturnPct) ? p.returnPct - p.benchmarkReturnPct : null;

const rows: { label: string; value: (p: ValidationPart) => number | null | undefined; text: (v: number | null | undefined) => string; toned?: boolean }[] = [
  { label: "Return", value: (p) => p.returnPct, text: (v) => signed(v), toned: true },
  { label: "Buy and hold", value: (p) => p.benchmarkReturnPct, text: (v) => signed(v), toned: true },
  { label: "Against buy and hold", value: excess, text: (v) => signed(v, " pp"), toned: true },
  { label: "Max drawdown", value: (p) => p.maxDrawdownPct, text: percent },
  { label: "Trades entered", value: (p) => p.trades, text: count },
  { label: "Win rate", value: (p) => p.winRatePct, text: percent },
];

/**
 * The held-out part of a run: locked until the user reveals it, once and for good. Create it afresh
 * for each run id (key it by the run id).
 */
export function OutOfSampleCard({ report, onReveal }: OutOfSampleCardProps) {
  const [revealed, setRevealed] = useState(() => isRevealed(report.runId));
  const [saveFailed, setSaveFailed] = useState(false);
  const validation = report.validation;
  if (!validation) return null;
  const note = outOfSampleNote(report);
  const blind = blindness(report);

  if (!revealed) {
    return (
      <section className="run-card oos-card is-locked" aria-label="Out-of-sample">
        <CardHeading title="Out-of-sample held out" note={note} />
        <p>This report covers only the earlier candles. Reveal the held-out part once you are done changing the strategy.</p>
        {!blind.blind && <p className="oos-blindness">{blind.text}</p>}
        <button
          type="button"
          className="run-button"
          onClick={() => {
            setSaveFailed(!saveReveal(report));
            setRevealed(true);
            onReveal?.();
          }}
        >
          Reveal out-of-sample
        </button>
      </section>
    );
  }

  const verdict = outOfSampleVerdict(validation);
  return (
    <section className={`run-card oos-card is-revealed is-${verdict.tone}`} aria-label="Out-of-sample">
      <CardHeading title="In-sample against out-of-sample" note={note} />
      <p className="run-card-lead">{verdict.text}</p>
      <p className="oos-blindness">{blind.text}</p>
      {saveFailed && (
        <p className="run-alert" role="alert">
          This reveal could not be saved on this PC. Later evaluations will not know about it, so treat them as not blind.
        </p>
      )}
      <div className="run-table-scroll">
        <table className="run-table oos-table">
          <thead>
            <tr>
              <th />
              <th className="is-number">In-sample</th>
              <th className="is-number">Out-of-sample</th>
            </tr>
          </thead>
          <tbody>
            {rows.map((row) => (
              <tr key={row.label}>
                <th scope="row">{row.label}</th>
                {[validation.inSample, validation.outOfSample].map((part, i) => {
                  const v = row.value(part ?? {});
                  return (
                    <td key={i} className={`is-number ${row.toned ? signTone(v) : ""}`}>
                      {row.text(v)}
                    </td>
                  );
                })}
              </tr>
            ))}
          </tbody>
        </table>
      </div>
      <p className="run-card-footer">
        The held-out part continues the same run: a position open at the split stays open. Changing the strategy after looking at these numbers makes them in-sample.
      </p>
    </section>
  );
}

import type { BacktestRun } from "../runReport";
import { returnTone } from "../results/CardHeading";
import { count, percent, plusSigned } from "../results/resultFormat";
import { excessOf, titleWithoutVerdict, toneWithoutVerdict, triesText, type Verdict } from "./verdict";

/** The verdict on the run against buying and holding the market. */
export function VerdictCard({ report, verdict }: { report: BacktestRun; verdict: Verdict | null }) {
  const m = report.metrics ?? {};
  const benchmark = report.analysis?.benchmark;
  const tone = verdict?.tone ?? toneWithoutVerdict(excessOf(report));
  const title = verdict?.title ?? titleWithoutVerdict(report, plusSigned);
  const tries = triesText(report);
  const symbol = report.dataset?.spec?.symbol ?? "";
  const note = verdict ? verdict.note : m.lowSample ? `Only ${count(m.trades ?? 0)} trades: this result is easily explained by chance.` : "";
  return (
    <section className={`run-card verdict-card is-${tone}`} aria-label="Verdict">
      <h3 className="verdict-title">{title}</h3>
      {(m.trades ?? 0) > 0 && (
        <p>
          {benchmark ? (
            <>
              Strategy <strong className={returnTone(m.totalReturnPct)}>{plusSigned(m.totalReturnPct)}</strong> (max drawdown{" "}
              {percent(m.maxDrawdownPct)}) against buying {symbol} and holding it{" "}
              <strong className={returnTone(benchmark.totalReturnPct)}>{plusSigned(benchmark.totalReturnPct)}</strong> (max drawdown{" "}
              {percent(benchmark.maxDrawdownPct)}), same period, capital, fee and slippage.
            </>
          ) : (
            "No buy-and-hold comparison: the data ends before the first possible entry."
          )}
        </p>
      )}
      {note && <p className={verdict?.stamp === "too_few_trades" || !verdict ? "verdict-sample" : "verdict-note"}>{note}</p>}
      {verdict?.finding && <p className="verdict-finding">{verdict.finding}</p>}
      {tries && <p className="verdict-tries">{tries}</p>}
    </section>
  );
}

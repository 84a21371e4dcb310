import type { AblationSection } from "../runReport";
import {
  ablationFooter,
  ablationHeadline,
  ablationSpanNote,
  componentKey,
  componentNote,
  contributionBar,
  contributionScale,
  contributionText,
  drawdownNote,
  maxDrawdownText,
  metricsProfitFactor,
  roleLabel,
  tradesNote,
} from "./ablationText";
import { CardHeading, Noted, returnTone } from "./CardHeading";
import { count, signed } from "./resultFormat";
import "./ResultCards.css";

/** What each part of the strategy contributes, row by row. */
export function AblationCard({ ablation, currency }: { ablation: AblationSection; currency: string }) {
  const components = ablation.components ?? [];
  const scale = contributionScale(components);
  const whole = ablation.whole ?? {};
  return (
    <section className="run-card ablation-card" aria-label="Ablation">
      <CardHeading title="What each part contributes" note={ablationSpanNote(ablation)} />
      <p className="run-card-lead">{ablationHeadline(ablation)}</p>
      {components.length > 0 && (
        <div className="run-table-scroll">
          <table className="run-table">
            <thead>
              <tr>
                <th>Part removed</th>
                <th className="is-bar">Contribution to return</th>
                <th className="is-number">Return without it</th>
                <th className="is-number">Max drawdown without it</th>
                <th className="is-number">Trades</th>
                <th className="is-number">Profit factor</th>
              </tr>
            </thead>
            <tbody>
              <tr className="is-whole">
                <td>
                  <Noted note="Nothing removed">Whole strategy</Noted>
                </td>
                <td />
                <td className={`is-number ${returnTone(whole.totalReturnPct)}`}>{signed(whole.totalReturnPct)}</td>
                <td className="is-number">{maxDrawdownText(whole)}</td>
                <td className="is-number">{count(whole.trades)}</td>
                <td className="is-number">{metricsProfitFactor(whole)}</td>
              </tr>
              {components.map((c) => {
                const bar = contributionBar(c.returnContributionPp, scale);
                return (
                  <tr key={componentKey(c)}>
                    <td>
                      <span className={`run-badge is-${c.role}`}>{roleLabel(c.role)}</span>
                      <Noted note={componentNote(c)} title={c.removal}>
                        {c.label}
                      </Noted>
                    </td>
                    <td className="is-bar">
                      <span className="contribution-track" aria-hidden="true">
                        <span
                          className={`contribution-bar ${bar.right ? "is-right" : "is-left"}`}
                          style={{ width: `${bar.widthPct}%` }}
                        />
                      </span>
                      <span className="contribution-text">{contributionText(c)}</span>
                    </td>
                    <td className={`is-number ${returnTone(c.metrics?.totalReturnPct)}`}>{signed(c.metrics?.totalReturnPct)}</td>
                    <td className="is-number">
                      <Noted note={drawdownNote(c.drawdownContributionPp)}>{maxDrawdownText(c.metrics ?? {})}</Noted>
                    </td>
                    <td className="is-number">
                      <Noted note={tradesNote(c)}>{count(c.metrics?.trades)}</Noted>
                    </td>
                    <td className="is-number">{metricsProfitFactor(c.metrics ?? {})}</td>
                  </tr>
                );
              })}
            </tbody>
          </table>
        </div>
      )}
      {(ablation.notes?.length ?? 0) > 0 && (
        <ul className="run-card-notes">
          {ablation.notes!.map((note, i) => (
            <li key={i}>{note}</li>
          ))}
        </ul>
      )}
      <p className="run-card-footer">{ablationFooter(ablation, currency)}</p>
    </section>
  );
}

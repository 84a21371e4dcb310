import type { EventContext, Metrics } from "../runReport";
import { maxDrawdownText, metricsProfitFactor, tradesNote } from "./ablationText";
import { CardHeading, Noted, returnTone } from "./CardHeading";
import { announcedEventsText, calendarLine, eventsHeadingNote, hasCalendar, skippedNote } from "./eventText";
import { count, signed } from "./resultFormat";
import "./ResultCards.css";

export interface AnnouncedEventsCardProps {
  context: EventContext;
  currency: string;
  /** The whole run's metrics of an ablation run. */
  whole?: Metrics | null;
}

/** How the run behaved around announced economic events. */
export function AnnouncedEventsCard({ context, currency, whole = null }: AnnouncedEventsCardProps) {
  const { title, lines } = announcedEventsText(context, currency);
  const near = context.status === "covered" ? context.withoutEntriesNear : undefined;
  return (
    <section className={`run-card event-card is-${context.status}`} aria-label={title}>
      <CardHeading title={title} note={eventsHeadingNote(context)} />
      {lines.map((line, i) => (
        <p key={i}>{line}</p>
      ))}
      {near && whole && (
        <div className="run-table-scroll">
          <table className="run-table">
            <thead>
              <tr>
                <th>Run</th>
                <th className="is-number">Return</th>
                <th className="is-number">Max drawdown</th>
                <th className="is-number">Trades</th>
                <th className="is-number">Profit factor</th>
              </tr>
            </thead>
            <tbody>
              {[
                { name: "Whole strategy", note: "Every entry", metrics: whole, trades: "" },
                { name: "No entries near events", note: skippedNote(near.skippedSignals), metrics: near.metrics ?? {}, trades: tradesNote(near) },
              ].map((row) => (
                <tr key={row.name}>
                  <td>
                    <Noted note={row.note}>{row.name}</Noted>
                  </td>
                  <td className={`is-number ${returnTone(row.metrics.totalReturnPct)}`}>{signed(row.metrics.totalReturnPct)}</td>
                  <td className="is-number">{maxDrawdownText(row.metrics)}</td>
                  <td className="is-number">
                    <Noted note={row.trades}>{count(row.metrics.trades)}</Noted>
                  </td>
                  <td className="is-number">{metricsProfitFactor(row.metrics)}</td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      )}
      {hasCalendar(context) && <p className="run-card-footer">{calendarLine(context)}</p>}
    </section>
  );
}

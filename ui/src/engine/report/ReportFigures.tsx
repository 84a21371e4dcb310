// The figure blocks of the run report view: key figures, monthly heatmap, trade outcomes, statistics.
import type { BacktestRun, ReportTrade } from "../runReport";
import { CardHeading, signTone } from "../results/CardHeading";
import { count, plusSigned, toneClass } from "../results/resultFormat";
import { exitReasonGroups, heatmapRows, kpiTiles, MONTH_NAMES, returnHistogram, statisticsGroups } from "./reportFigures";

/** The eight key figures. */
export function KpiGrid({ report }: { report: BacktestRun }) {
  return (
    <section className="kpi-grid" aria-label="Key figures">
      {kpiTiles(report).map((tile) => (
        <div key={tile.label} className="kpi-tile">
          <span className="kpi-label">{tile.label}</span>
          <span className={`kpi-value ${toneClass(tile.tone)}`}>{tile.value}</span>
          <span className="kpi-note">{tile.note}</span>
        </div>
      ))}
    </section>
  );
}

/** Returns month by month, a row per year. */
export function MonthlyHeatmap({ report }: { report: BacktestRun }) {
  const rows = heatmapRows(report);
  return (
    <section className="run-card heatmap-card" aria-label="Monthly returns">
      <CardHeading title="Monthly returns" note="% · equity at month-end closes, UTC" />
      <div className="run-table-scroll">
        <table className="heatmap">
          <thead>
            <tr>
              <th />
              {MONTH_NAMES.map((m) => (
                <th key={m}>{m}</th>
              ))}
              <th>Year</th>
            </tr>
          </thead>
          <tbody>
            {rows.map((row) => (
              <tr key={row.year}>
                <th scope="row">{row.year}</th>
                {row.months.map((cell, i) =>
                  cell ? (
                    <td
                      key={i}
                      className={`heat-cell is-${cell.mark}`}
                      title={cell.tooltip}
                      style={{ ["--heat" as string]: cell.intensity.toFixed(3) }}
                    >
                      {cell.text}
                    </td>
                  ) : (
                    <td key={i} className="heat-cell is-empty" />
                  ),
                )}
                <td className={`heat-year is-${row.yearMark}`}>{row.yearText}</td>
              </tr>
            ))}
          </tbody>
        </table>
      </div>
    </section>
  );
}

/** How trade returns spread and how trades ended. */
export function TradeOutcomes({ trades }: { trades: readonly ReportTrade[] }) {
  return (
    <section className="run-card outcomes-card" aria-label="Trade outcomes">
      <ReturnHistogram trades={trades} />
      <ExitReasonsList trades={trades} />
    </section>
  );
}

export function ReturnHistogram({ trades }: { trades: readonly ReportTrade[] }) {
  const histogram = returnHistogram(trades);
  if (!histogram) return null;
  const fullest = Math.max(1, ...histogram.bins.map((b) => b.wins + b.losses));
  const end = histogram.start + histogram.bins.length * histogram.width;
  return (
    <div className="histogram">
      <CardHeading title="Return per trade" note="trades in each range" />
      <div className="histogram-bins">
        {histogram.bins.map((bin) => {
          const n = bin.wins + bin.losses;
          return (
            <div key={bin.from} className="histogram-bin" title={`${plusSigned(bin.from)} to ${plusSigned(bin.to)}: ${count(n)} trades`}>
              <div className="histogram-column">
                <span className="histogram-wins" style={{ height: `${(bin.wins / fullest) * 100}%` }} />
                <span className="histogram-losses" style={{ height: `${(bin.losses / fullest) * 100}%` }} />
              </div>
              <span className="histogram-count">{n === 0 ? "" : count(n)}</span>
            </div>
          );
        })}
      </div>
      <div className="histogram-axis">
        <span>{plusSigned(histogram.start)}</span>
        {histogram.zeroAt !== null && (
          <span className="histogram-zero" style={{ left: `${histogram.zeroAt}%` }}>
            0%
          </span>
        )}
        <span>{plusSigned(end)}</span>
      </div>
    </div>
  );
}

export function ExitReasonsList({ trades }: { trades: readonly ReportTrade[] }) {
  const groups = exitReasonGroups(trades);
  return (
    <div className="exit-reasons">
      <CardHeading title="How trades ended" />
      <ul>
        {groups.map((g) => (
          <li key={g.reason}>
            <span className={`run-badge is-exit-${g.reason}`}>{g.label}</span>
            <span className="exit-share" aria-hidden="true">
              <span style={{ width: `${g.sharePct}%` }} />
            </span>
            <span className="exit-count">{count(g.count)}</span>
            <span className={`exit-mean ${signTone(g.meanReturnPct)}`}>{`avg ${plusSigned(g.meanReturnPct)}`}</span>
          </li>
        ))}
      </ul>
    </div>
  );
}

const statTags: [string, string][] = [
  ["24/7 year", "Annual figures assume a market open every day"],
  ["30+ days to annualize", "Annual figures need at least 30 days of tradable data"],
  ["Risk-free rate 0", "Sharpe and Sortino use close-to-close equity returns"],
];

/** Every statistic of the run, in three groups. */
export function StatisticsCard({ report }: { report: BacktestRun }) {
  return (
    <section className="run-card stats-card" aria-label="All statistics">
      <header className="run-card-heading">
        <h3>Statistics</h3>
        {statTags.map(([tag, tip]) => (
          <span key={tag} className="run-tag" title={tip}>
            {tag}
          </span>
        ))}
      </header>
      <div className="stats-groups">
        {statisticsGroups(report).map((group) => (
          <div key={group.title} className="stats-group">
            <h4>{group.title}</h4>
            <dl>
              {group.rows.map((row) => (
                <div key={row.label} className="stats-row">
                  <dt>{row.label}</dt>
                  <dd className={toneClass(row.tone)}>{row.value}</dd>
                </div>
              ))}
            </dl>
          </div>
        ))}
      </div>
    </section>
  );
}

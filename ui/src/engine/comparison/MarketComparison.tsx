import { formatFixed } from "../../shared/format";
import type { ComparisonRow } from "./comparison";
import { beatCount, rowColour, rowFigures, signClass, signedPct, signedPp, tradesMark } from "./comparison";
import { ComparisonChart } from "./ComparisonChart";
import "./MarketComparison.css";

export interface MarketComparisonProps {
  rows: readonly ComparisonRow[];
  interval: string;
  period: string;
  heldOut: boolean;
  running: boolean;
  onOpen: (row: ComparisonRow) => void;
  onClose: () => void;
}

const STATE_TEXT: Record<string, string> = { waiting: "Waiting", downloading: "Downloading…", running: "Simulating…" };

const pct = (v: number | null | undefined) => (typeof v === "number" && Number.isFinite(v) ? `${formatFixed(v, 2, false)}%` : "—");

/** The same strategy on several markets, side by side. */
export function MarketComparison({ rows, interval, period, heldOut, running, onOpen, onClose }: MarketComparisonProps) {
  const { beat, of } = beatCount(rows);
  return (
    <section className="market-comparison engine-card" aria-label="Market comparison">
      <header className="mc-header">
        <div>
          <h3>Same strategy, {rows.length} markets</h3>
          <p className="mc-sub">
            {interval} · {period} · same capital, fee and slippage
            {heldOut ? ". Held-out candles stay hidden, so these figures cover the in-sample part only." : "."}
          </p>
        </div>
        <div className="mc-actions">
          {!running && of > 0 && (
            <span className={`mc-beat ${beat > 0 ? "is-gain" : "is-loss"}`}>
              Beat buy and hold on {beat} of {of}
            </span>
          )}
          <button type="button" className="ui-button" disabled={running} onClick={onClose}>
            Close comparison
          </button>
        </div>
      </header>
      <div className="mc-scroll">
        <table className="mc-table" aria-label="Markets compared">
          <thead>
            <tr>
              <th scope="col">Market</th>
              <th scope="col">Strategy</th>
              <th scope="col">Buy and hold</th>
              <th scope="col">Difference</th>
              <th scope="col">Max drawdown</th>
              <th scope="col">Trades</th>
              <th scope="col">Win rate</th>
              <th scope="col">
                <span className="mc-hidden">Actions</span>
              </th>
            </tr>
          </thead>
          <tbody>
            {rows.map((row, i) => {
              const market = (
                <th scope="row">
                  <i className="cc-dot" style={{ background: rowColour(i) }} aria-hidden="true" />
                  {row.symbol}
                </th>
              );
              if (!row.run) {
                return (
                  <tr key={`${row.symbol}-${i}`} className={`is-${row.state}`}>
                    {market}
                    <td colSpan={7} className={row.state === "error" ? "mc-error" : "mc-state"}>
                      {row.state === "error" ? row.error : STATE_TEXT[row.state]}
                    </td>
                  </tr>
                );
              }
              const f = rowFigures(row.run);
              const mark = tradesMark(f);
              return (
                <tr key={`${row.symbol}-${i}`}>
                  {market}
                  <td className={signClass(f.totalReturnPct)}>{signedPct(f.totalReturnPct)}</td>
                  <td className={signClass(f.benchmarkPct)}>{signedPct(f.benchmarkPct)}</td>
                  <td className={signClass(f.excessPct)}>{signedPp(f.excessPct)}</td>
                  <td>{pct(f.maxDrawdownPct)}</td>
                  <td>
                    {f.trades ?? "—"}
                    {mark && (
                      <span className="mc-few" title={mark.title}>
                        {mark.text}
                      </span>
                    )}
                  </td>
                  <td>{pct(f.winRatePct)}</td>
                  <td>
                    <button type="button" className="ui-button" disabled={running} onClick={() => onOpen(row)}>
                      Open report
                    </button>
                  </td>
                </tr>
              );
            })}
          </tbody>
        </table>
      </div>
      <ComparisonChart rows={rows} />
    </section>
  );
}

import { useMemo, useState, type KeyboardEvent } from "react";
import { barsDurationText, exitReasonLabel } from "../runFormat";
import type { ListedEvent, ReportTrade } from "../runReport";
import { returnTone } from "../results/CardHeading";
import { POPOVER_HEIGHT_GUESS } from "../replay/replayModel";
import { count, plusSigned, priceText, utcMinuteText } from "../results/resultFormat";
import { filteredTrades, returnBarScale, type TradeFilter } from "./reportFigures";

export interface ReplayAnchor {
  top: number;
  bottom: number;
  left: number;
}

export interface TradesTableProps {
  trades: readonly ReportTrade[];
  currency: string;
  intervalSeconds: number;
  tradeEvents: ReadonlyMap<number, ListedEvent[]>;
  /** Which trades are listed; kept by the report view from one run to the next. */
  filter: TradeFilter;
  onFilter: (filter: TradeFilter) => void;
  /** The report index of the trade being replayed, or null. */
  replaying: number | null;
  onReplay: (index: number, number: number, anchor: ReplayAnchor) => void;
}

const filters: [TradeFilter, string][] = [
  ["all", "All"],
  ["winners", "Winners"],
  ["losers", "Losers"],
];

const TOOLTIP_ROOM = 240;

function scrollingAncestor(el: HTMLElement): HTMLElement | null {
  for (let p = el.parentElement; p; p = p.parentElement) {
    const overflow = getComputedStyle(p).overflowY;
    if ((overflow === "auto" || overflow === "scroll") && p.scrollHeight > p.clientHeight) return p;
  }
  return null;
}

/** Scrolls the row up, no further than the top of its panel, so that the replay opens under it rather than over the table's head. */
function makeRoomBelow(row: HTMLElement, height: number): void {
  const rect = row.getBoundingClientRect();
  const short = rect.bottom + height + 12 - window.innerHeight;
  const scroller = short > 0 ? scrollingAncestor(row) : null;
  if (!scroller) return;
  const shift = Math.min(short, rect.top - scroller.getBoundingClientRect().top);
  if (shift > 0) scroller.scrollTop += shift;
}

/** Every trade of the run; a row opens its replay. */
export function TradesTable({ trades, currency, intervalSeconds, tradeEvents, filter, onFilter, replaying, onReplay }: TradesTableProps) {
  const [badge, setBadge] = useState<{ index: number; left: number; top: number } | null>(null);
  const { shown, notice } = useMemo(() => filteredTrades(trades, filter), [trades, filter]);
  const scale = useMemo(() => returnBarScale(trades), [trades]);

  const open = (index: number, number: number, row: HTMLElement) => {
    makeRoomBelow(row, POPOVER_HEIGHT_GUESS);
    const rect = row.getBoundingClientRect();
    onReplay(index, number, { top: rect.top, bottom: rect.bottom, left: rect.left + 24 });
  };
  const onKey = (e: KeyboardEvent<HTMLTableRowElement>, index: number, number: number) => {
    if (e.target !== e.currentTarget || (e.key !== "Enter" && e.key !== " ")) return;
    e.preventDefault();
    open(index, number, e.currentTarget);
  };
  const showBadge = (index: number, el: HTMLElement) => {
    const rect = el.getBoundingClientRect();
    setBadge({ index, left: Math.min(rect.left, window.innerWidth - TOOLTIP_ROOM), top: rect.bottom + 4 });
  };
  const badgeEvents = badge ? tradeEvents.get(badge.index) : undefined;

  return (
    <section className="run-card trades-card" aria-label="Trades">
      <header className="run-card-heading">
        <h3>Trades</h3>
        <span className="run-card-note">{`${count(trades.length)} \u00b7 prices include slippage \u00b7 P&L after fees \u00b7 click a trade to replay it`}</span>
        <div className="run-filter" role="group" aria-label="Show trades">
          {filters.map(([id, label]) => (
            <button key={id} type="button" aria-pressed={filter === id} onClick={() => onFilter(id)}>
              {label}
            </button>
          ))}
        </div>
      </header>
      {notice && <p className="run-card-note">{notice}</p>}
      <div className="run-table-scroll">
        <table className="run-table trades-table">
          <thead>
            <tr>
              <th className="is-number">#</th>
              <th>Entry (UTC open)</th>
              <th>Exit (UTC open)</th>
              <th className="is-number">Held</th>
              <th className="is-number">Entry price</th>
              <th className="is-number">Exit price</th>
              <th>Reason</th>
              <th className="is-number">Return</th>
              <th className="is-number">{`Net P&L (${currency})`}</th>
            </tr>
          </thead>
          <tbody>
            {shown.map(({ number, index, trade }) => {
              const tone = returnTone(trade.netPnl);
              const events = tradeEvents.get(index);
              return (
                <tr
                  key={index}
                  tabIndex={0}
                  title="Replay this trade"
                  className={replaying === index ? "is-replaying" : undefined}
                  onClick={(e) => open(index, number, e.currentTarget)}
                  onKeyDown={(e) => onKey(e, index, number)}
                >
                  <td className="is-number">
                    {events && (
                      <span
                        className="run-badge is-event"
                        tabIndex={0}
                        onPointerEnter={(e) => showBadge(index, e.currentTarget)}
                        onPointerLeave={() => setBadge(null)}
                        onFocus={(e) => showBadge(index, e.currentTarget)}
                        onBlur={() => setBadge(null)}
                      >
                        Event
                      </span>
                    )}
                    {number}
                  </td>
                  <td>{utcMinuteText(trade.entryTime)}</td>
                  <td>{utcMinuteText(trade.exitTime)}</td>
                  <td className="is-number">{barsDurationText(trade.barsHeld ?? 0, intervalSeconds)}</td>
                  <td className="is-number">{priceText(trade.entryPrice, true)}</td>
                  <td className="is-number">{priceText(trade.exitPrice, true)}</td>
                  <td>{exitReasonLabel(trade.exitReason)}</td>
                  <td className={`is-number ${tone}`}>
                    <span className="trade-return-bar" style={{ width: `${(Math.abs(trade.returnPct ?? 0) / scale) * 40}px` }} />
                    {plusSigned(trade.returnPct)}
                  </td>
                  <td className={`is-number ${tone}`}>{plusSigned(trade.netPnl, "")}</td>
                </tr>
              );
            })}
          </tbody>
        </table>
      </div>
      {badge && (
        <div className="trade-event-tooltip" role="tooltip" style={{ left: badge.left, top: badge.top }}>
          <div className="trade-event-tooltip-title">Held a position at</div>
          {badgeEvents && badgeEvents.length > 0 ? (
            badgeEvents.map((e, i) => <div key={i}>{`${e.label} ${utcMinuteText(e.time)}`}</div>)
          ) : (
            <div>An announced event</div>
          )}
        </div>
      )}
    </section>
  );
}

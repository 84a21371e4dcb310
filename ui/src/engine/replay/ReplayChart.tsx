import type { ReplayReport, ReportTrade } from "../runReport";
import { priceRange } from "./replayModel";

const W = 452;
const H = 148;
const PAD = 6;

/** The trade's candles up to the latest shown one, with the position band, decision marks and fills. */
export function ReplayChart({ replay, trade, shown, onClick }: { replay: ReplayReport; trade: ReportTrade; shown: number; onClick?: () => void }) {
  const n = replay.candles.length;
  const slot = (W - 2 * PAD) / Math.max(1, n);
  const cx = (k: number) => PAD + (k + 0.5) * slot;
  const { lo, hi } = priceRange(replay, trade);
  const y = (p: number) => PAD + (1 - (p - lo) / (hi - lo)) * (H - 2 * PAD);
  const latest = replay.from + shown - 1;
  const k = (bar: number) => bar - replay.from;
  const body = Math.max(1, 0.64 * slot);

  const entryShown = latest >= replay.entryBar;
  const exitShown = latest >= replay.exitBar;
  const bandEnd = Math.min(latest, replay.exitBar);
  const entryCandle = replay.candles[k(replay.entryBar)];
  const apex = entryCandle ? Math.min(y(entryCandle[3]) + 3, H - PAD - 8 - 8) : 0;

  return (
    <svg className="replay-chart" viewBox={`0 0 ${W} ${H}`} role="img" aria-label="Candles of the trade" onClick={onClick}>
      {entryShown && (
        <rect
          className="replay-band"
          x={PAD + k(replay.entryBar) * slot}
          y={PAD}
          width={(bandEnd - replay.entryBar + 1) * slot}
          height={H - 2 * PAD}
        />
      )}
      {latest >= replay.entryDecisionBar && k(replay.entryDecisionBar) >= 0 && (
        <rect className="replay-decision is-entry" x={PAD + k(replay.entryDecisionBar) * slot} y={PAD} width={slot} height={H - 2 * PAD} />
      )}
      {latest >= replay.exitDecisionBar && k(replay.exitDecisionBar) >= 0 && (
        <rect className="replay-decision is-exit" x={PAD + k(replay.exitDecisionBar) * slot} y={PAD} width={slot} height={H - 2 * PAD} />
      )}
      {replay.candles.slice(0, shown).map(([time, open, high, low, close], i) => {
        const top = y(Math.max(open, close));
        return (
          <g key={time} className={close >= open ? "replay-candle is-up" : "replay-candle is-down"}>
            <line x1={cx(i)} x2={cx(i)} y1={y(high)} y2={y(low)} />
            <rect x={cx(i) - body / 2} y={top} width={body} height={Math.max(1, y(Math.min(open, close)) - top)} />
          </g>
        );
      })}
      {entryShown && entryCandle && (
        <path className="replay-buy" d={`M${cx(k(replay.entryBar)).toFixed(1)} ${apex.toFixed(1)}l5 8h-10z`} />
      )}
      {exitShown && typeof trade.exitPrice === "number" && (
        <circle
          className={`replay-sell ${(trade.netPnl ?? 0) >= 0 ? "is-gain" : "is-loss"}`}
          cx={cx(k(replay.exitBar))}
          cy={y(trade.exitPrice)}
          r={4}
        />
      )}
    </svg>
  );
}

import { useEffect, useLayoutEffect, useRef, useState } from "react";
import { engineCommands } from "../../api/engineCommands";
import { intervalName } from "../runLimits";
import type { BacktestRun, ReplayReport, ReportTrade } from "../runReport";
import { plusSigned, utcMinuteText } from "../results/resultFormat";
import { ReplayChart } from "./ReplayChart";
import {
  noRowsText,
  popoverPlace,
  POPOVER_HEIGHT_GUESS,
  POPOVER_WIDTH,
  replayPrice,
  replaySchedule,
  rowValueText,
  hasEnded,
  shownAt,
  sideState,
  startingElapsed,
  sideStatus,
  type ReplaySchedule,
  type SideName,
} from "./replayModel";
import "./TradeReplay.css";

export interface TradeReplayPopoverProps {
  run: BacktestRun;
  trade: ReportTrade;
  /** The trade's number in the report, from 1. */
  number: number;
  anchor: { top: number; bottom: number; left: number };
  onClose: () => void;
}

type Answer = { replay: ReplayReport; schedule: ReplaySchedule } | { refusal: string } | null;

const reducedMotion = () => typeof matchMedia === "function" && matchMedia("(prefers-reduced-motion: reduce)").matches;

/** The answer of the replay command for the trade; asked again when the graph, the dataset or the trade changes. */
function useReplay(run: BacktestRun, trade: ReportTrade): Answer {
  const [answer, setAnswer] = useState<Answer>(null);
  const graph = run.graphSnapshot ?? null;
  const datasetId = run.dataset?.id ?? "";
  useEffect(() => {
    let current = true;
    setAnswer(null);
    engineCommands.tradeReplay(graph, run.worldData ?? null, datasetId, trade).then(
      (value) => {
        if (!current) return;
        const replay = value as ReplayReport;
        setAnswer({ replay, schedule: replaySchedule(replay) });
      },
      (reason: unknown) => current && setAnswer({ refusal: String(reason) }),
    );
    return () => {
      current = false;
    };
    // The World inputs belong to the run and change only with it, so with its graph snapshot.
  }, [graph, datasetId, trade]);
  return answer;
}

/** Elapsed time of the replay, advanced on each animation frame up to the end; `restart` sets it back to 0. */
function useElapsed(schedule: ReplaySchedule | null) {
  const [elapsed, setElapsed] = useState(0);
  const [round, setRound] = useState(0);
  useEffect(() => {
    if (!schedule) return;
    const start = startingElapsed(schedule, reducedMotion());
    setElapsed(start);
    if (hasEnded(schedule, start)) return;
    let frame = 0;
    let first: number | null = null;
    const tick = (now: number) => {
      first ??= now;
      const t = Math.min(schedule.end, now - first);
      setElapsed(t);
      if (t < schedule.end) frame = requestAnimationFrame(tick);
    };
    frame = requestAnimationFrame(tick);
    return () => cancelAnimationFrame(frame);
  }, [schedule, round]);
  return { elapsed, restart: () => setRound((r) => r + 1) };
}

/** One trade of a run, replayed candle by candle beside the values its entry and exit read. */
export function TradeReplayPopover({ run, trade, number, anchor, onClose }: TradeReplayPopoverProps) {
  const box = useRef<HTMLDivElement>(null);
  const [height, setHeight] = useState(POPOVER_HEIGHT_GUESS);
  const answer = useReplay(run, trade);
  const schedule = answer && "replay" in answer ? answer.schedule : null;
  const { elapsed, restart } = useElapsed(schedule);

  useLayoutEffect(() => {
    const el = box.current;
    if (!el) return;
    if (typeof el.showPopover === "function" && !el.matches(":popover-open")) el.showPopover();
    el.focus({ preventScroll: true });
  }, []);
  useLayoutEffect(() => {
    if (box.current) setHeight(box.current.offsetHeight || POPOVER_HEIGHT_GUESS);
  }, [answer]);
  useEffect(() => {
    const press = (e: PointerEvent) => {
      if (box.current && !box.current.contains(e.target as Node)) onClose();
    };
    document.addEventListener("pointerdown", press, true);
    return () => document.removeEventListener("pointerdown", press, true);
  }, [onClose]);

  const place = popoverPlace(anchor, height, { width: window.innerWidth, height: window.innerHeight });
  const symbol = run.dataset?.spec?.symbol ?? "";
  const interval = intervalName(run.dataset?.spec?.intervalSeconds ?? 0);

  return (
    <div
      ref={box}
      className="replay-popover"
      role="dialog"
      aria-label={`Replay of trade ${number}`}
      tabIndex={-1}
      // A manual popover: in the top layer, closed only by this view.
      {...{ popover: "manual" }}
      style={{ top: place.top, left: place.left, width: POPOVER_WIDTH }}
      onKeyDown={(e) => {
        if (e.key !== "Escape") return;
        e.stopPropagation();
        onClose();
      }}
    >
      <header className="replay-header">
        <strong>{`Trade ${number}`}</strong>
        <span className="replay-market">{`${symbol} \u00b7 ${interval}`}</span>
        <span className={(trade.netPnl ?? 0) >= 0 ? "is-gain" : "is-loss"}>{plusSigned(trade.returnPct)}</span>
        <button type="button" className="replay-close" aria-label="Close replay" onClick={onClose}>
          ×
        </button>
      </header>
      {answer === null ? (
        <p className="replay-loading">Loading the candles of this trade…</p>
      ) : "refusal" in answer ? (
        <p className="run-alert" role="alert">
          {answer.refusal}
        </p>
      ) : (
        <ReplayBody replay={answer.replay} schedule={answer.schedule} trade={trade} elapsed={elapsed} onRestart={restart} />
      )}
    </div>
  );
}

interface BodyProps {
  replay: ReplayReport;
  schedule: ReplaySchedule;
  trade: ReportTrade;
  elapsed: number;
  onRestart: () => void;
}

function ReplayBody({ replay, schedule, trade, elapsed, onRestart }: BodyProps) {
  const shown = Math.min(replay.candles.length, shownAt(schedule, elapsed));
  const latest = replay.candles[shown - 1];
  const ended = hasEnded(schedule, elapsed);
  return (
    <div className="replay-body">
      <ReplayChart replay={replay} trade={trade} shown={shown} onClick={ended ? onRestart : undefined} />
      <div className="replay-now">
        {latest && <span>{`${utcMinuteText(latest[0])} \u00b7 close ${replayPrice(latest[4])}`}</span>}
        {ended && (
          <button type="button" className="run-button is-small" onClick={onRestart}>
            Watch again
          </button>
        )}
      </div>
      <div className="replay-sides">
        {(["entry", "exit"] as SideName[]).map((side) => (
          <ReplaySide key={side} side={side} replay={replay} trade={trade} latestBar={replay.from + shown - 1} />
        ))}
      </div>
    </div>
  );
}

function ReplaySide({ side, replay, trade, latestBar }: { side: SideName; replay: ReplayReport; trade: ReportTrade; latestBar: number }) {
  const decision = side === "entry" ? replay.entryDecisionBar : replay.exitDecisionBar;
  const state = sideState(latestBar, decision);
  const rows = replay.sides.find((s) => s.side === side)?.rows ?? [];
  const at = state.bar - replay.from;
  const decisionCandle = replay.candles[decision - replay.from];
  return (
    <section className={`replay-side is-${side}${state.frozen ? " is-frozen" : ""}`} aria-label={side === "entry" ? "Entry" : "Exit"}>
      <header>
        <strong>{side === "entry" ? "Buy" : "Sell"}</strong>
        {state.frozen && decisionCandle && <span className="replay-side-time">{utcMinuteText(decisionCandle[0])}</span>}
      </header>
      <p className="replay-status">{sideStatus(side, state, trade)}</p>
      {rows.length === 0 ? (
        <p className="replay-empty">{noRowsText(replay)}</p>
      ) : (
        <ul className="replay-rows">
          {rows.map((row) => {
            const text = rowValueText(row, row.values[at]);
            return (
              <li key={row.node} className={row.signal ? "is-condition" : undefined}>
                <span className="replay-row-label" title={row.label}>
                  {row.label}
                </span>
                <span className={`replay-row-value${row.signal && text === "Yes" ? " is-yes" : ""}`}>{text}</span>
              </li>
            );
          })}
        </ul>
      )}
    </section>
  );
}

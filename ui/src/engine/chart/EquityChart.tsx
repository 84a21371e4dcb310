import { useEffect, useId, useLayoutEffect, useMemo, useRef, useState, type KeyboardEvent, type PointerEvent } from "react";
import type { RunInterval } from "../runLimits";
import type { ListedEvent, ReportTrade } from "../runReport";
import { eventListText } from "../results/eventText";
import { largestAbs, plusSigned, utcMinuteText } from "../results/resultFormat";
import {
  LEFT,
  MARKER_LIMIT,
  PLOT_HEIGHT,
  PLOT_TOP,
  DRAWDOWN_BAND,
  changeSinceFirst,
  chartLayout,
  chartValue,
  dateLabel,
  dateLabelPositions,
  fractionalIndex,
  gridValues,
  periodAt,
  periodLines,
  periodStarts,
  reducePoints,
  valueRange,
  xAt,
} from "./equityGeometry";
import "./EquityChart.css";

export interface EquityChartProps {
  timestamps: readonly number[];
  equity: readonly (number | null)[];
  benchmark?: readonly (number | null)[] | null;
  drawdown?: readonly (number | null)[] | null;
  trades?: readonly ReportTrade[];
  currency: string;
  firstTradableBar?: number;
  name?: string;
  seriesLabel?: string;
  periods?: readonly RunInterval[];
  intervalSeconds?: number;
  events?: readonly ListedEvent[] | null;
  eventWindow?: { beforeMinutes: number; afterMinutes: number } | null;
  tradeEvents?: ReadonlyMap<number, ListedEvent[]>;
}

const TIP_WIDTH = 210;
const TIP_WIDTH_PERIOD = 280;
const NO_EVENTS = new Map<number, ListedEvent[]>();

function pathOf(indexes: readonly number[], values: readonly (number | null | undefined)[], x: (i: number) => number, y: (v: number) => number) {
  let d = "";
  let open = false;
  for (const i of indexes) {
    const v = values[i];
    if (typeof v !== "number" || !Number.isFinite(v)) {
      open = false;
      continue;
    }
    d += `${open ? "L" : "M"}${x(i).toFixed(1)} ${y(v).toFixed(1)}`;
    open = true;
  }
  return d;
}

// Measured before paint in the page; a render to text (tests) has nothing to measure.
const useMeasureEffect = typeof window === "undefined" ? useEffect : useLayoutEffect;

/** The width of an element, following its resizes. */
function useWidth() {
  const box = useRef<HTMLDivElement>(null);
  const [width, setWidth] = useState<number | null>(null);
  useMeasureEffect(() => {
    const el = box.current;
    if (!el || typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(([entry]) => setWidth(Math.round(entry.contentRect.width)));
    observer.observe(el);
    return () => observer.disconnect();
  }, []);
  return [box, width] as const;
}

/** A run's equity over its candles, with buy and hold, drawdown, trades, events and higher-timeframe periods. */
export function EquityChart({
  timestamps,
  equity,
  benchmark = null,
  drawdown = null,
  trades = [],
  currency,
  firstTradableBar = 0,
  name = "Equity chart",
  seriesLabel = "Strategy",
  periods = [],
  intervalSeconds = 0,
  events = null,
  eventWindow = null,
  tradeEvents = NO_EVENTS,
}: EquityChartProps) {
  const id = useId();
  const [box, measured] = useWidth();
  const [showBenchmark, setShowBenchmark] = useState(true);
  const [showTrades, setShowTrades] = useState(true);
  const [showEvents, setShowEvents] = useState(true);
  const [period, setPeriod] = useState<string | null>(periods[0]?.name ?? null);
  const [cursor, setCursor] = useState<number | null>(null);

  const n = Math.min(timestamps.length, equity.length);
  const hasBenchmark = !!benchmark && benchmark.length > 0;
  const hasDrawdown = !!drawdown && drawdown.length > 0;
  const hasEvents = !!events && events.length > 0;
  const layout = chartLayout(measured, hasDrawdown);
  const { width, plotWidth, height, drawdownTop, axisTop } = layout;
  const benchmarkShown = hasBenchmark && showBenchmark;
  const eventsShown = hasEvents && showEvents && n >= 2;
  const markersAllowed = trades.length <= MARKER_LIMIT;
  const selected = periods.find((p) => p.name === period) ?? null;

  const range = useMemo(
    () => valueRange(benchmarkShown && benchmark ? [equity.slice(0, n), benchmark.slice(0, n)] : [equity.slice(0, n)]),
    [equity, benchmark, benchmarkShown, n],
  );
  const lo = range?.lo ?? 0;
  const hi = range?.hi ?? 1;
  const x = (i: number) => xAt(i, n, plotWidth);
  const y = (v: number) => PLOT_TOP + (1 - (v - lo) / (hi - lo)) * PLOT_HEIGHT;
  const plotBottom = PLOT_TOP + PLOT_HEIGHT;
  const plotRight = LEFT + plotWidth;

  const equityPoints = useMemo(() => reducePoints(equity.slice(0, n), plotWidth), [equity, n, plotWidth]);
  const benchmarkPoints = useMemo(
    () => (benchmark ? reducePoints(benchmark.slice(0, n), plotWidth) : []),
    [benchmark, n, plotWidth],
  );
  const negatedDrawdown = useMemo(() => (drawdown ? drawdown.slice(0, n).map((v) => (v === null ? null : -v)) : []), [drawdown, n]);
  const drawdownPoints = useMemo(() => reducePoints(negatedDrawdown, plotWidth), [negatedDrawdown, plotWidth]);
  const deepest = useMemo(() => largestAbs(drawdown?.slice(0, n) ?? [], 1), [drawdown, n]);

  const equityPath = pathOf(equityPoints, equity, x, y);
  const drawdownPath = hasDrawdown ? pathOf(drawdownPoints, negatedDrawdown, x, (v) => drawdownTop - (v / deepest) * DRAWDOWN_BAND) : "";
  const first = equity.find((v) => v !== null);
  const last = [...equity.slice(0, n)].reverse().find((v) => v !== null);
  const accessibleName = `${seriesLabel} from ${chartValue(first)} to ${chartValue(last)} ${currency}`;
  const warmup = firstTradableBar > 0 && firstTradableBar < n;

  const windowMs = eventWindow ? [eventWindow.beforeMinutes * 60_000, eventWindow.afterMinutes * 60_000] : null;
  const eventX = (t: number) => x(fractionalIndex(timestamps, t));
  const drawWindows = eventsShown && windowMs !== null && events!.length <= plotWidth / 3;

  const starts = useMemo(
    () => (selected ? periodStarts(timestamps, selected.seconds, plotWidth) : []),
    [selected, timestamps, plotWidth],
  );

  const moveCursor = (i: number | null) => setCursor(i === null || n === 0 ? null : Math.max(0, Math.min(n - 1, i)));
  const onPointerMove = (e: PointerEvent<SVGSVGElement>) => {
    const rect = e.currentTarget.getBoundingClientRect();
    const px = ((e.clientX - rect.left) / rect.width) * width;
    moveCursor(n <= 1 ? 0 : Math.round(((px - LEFT) / plotWidth) * (n - 1)));
  };
  const onKeyDown = (e: KeyboardEvent<HTMLDivElement>) => {
    const step = e.shiftKey ? Math.max(1, Math.round(n / 50)) : 1;
    if (e.key === "ArrowLeft" || e.key === "ArrowRight") {
      e.preventDefault();
      const from = cursor ?? n - 1;
      moveCursor(cursor === null ? from : from + (e.key === "ArrowRight" ? step : -step));
    } else if (e.key === "Escape" && cursor !== null) {
      e.stopPropagation();
      moveCursor(null);
    }
  };

  const curtain = selected && cursor !== null && n > 0 ? periodAt(timestamps[cursor], intervalSeconds, timestamps[0], selected.seconds) : null;
  const tipLeft = cursor === null ? 0 : Math.max(0, Math.min(width - (selected ? TIP_WIDTH_PERIOD : TIP_WIDTH), x(cursor) + 12));

  return (
    <div className="equity-chart" ref={box} role="figure" aria-label={name}>
      <div
        className="equity-chart-plot"
        tabIndex={0}
        role="img"
        aria-label={accessibleName}
        onKeyDown={onKeyDown}
        onBlur={() => moveCursor(null)}
      >
        <svg
          width={width}
          height={height}
          viewBox={`0 0 ${width} ${height}`}
          aria-hidden="true"
          onPointerMove={onPointerMove}
          onPointerLeave={() => moveCursor(null)}
        >
          <defs>
            <linearGradient id={`${id}-fade`} x1="0" y1="0" x2="0" y2="1">
              <stop offset="0" className="equity-fade-top" />
              <stop offset="1" className="equity-fade-bottom" />
            </linearGradient>
            <pattern id={`${id}-hatch`} width="6" height="6" patternUnits="userSpaceOnUse" patternTransform="rotate(45)">
              <line x1="0" y1="0" x2="0" y2="6" className="equity-hatch" />
            </pattern>
          </defs>
          {gridValues(lo, hi).map((v) => (
            <g key={v} className="equity-grid">
              <line x1={LEFT} x2={plotRight} y1={Math.round(y(v)) + 0.5} y2={Math.round(y(v)) + 0.5} />
              <text x={plotRight + 6} y={y(v) + 4}>
                {chartValue(v)}
              </text>
            </g>
          ))}
          {warmup && (
            <g className="equity-warmup">
              <rect x={LEFT} y={PLOT_TOP} width={x(firstTradableBar) - LEFT} height={PLOT_HEIGHT} />
              {x(firstTradableBar) - LEFT > 50 && (
                <text x={LEFT + 6} y={PLOT_TOP + 14}>
                  Warmup
                </text>
              )}
            </g>
          )}
          {starts.map((start, k) => {
            const x0 = x(fractionalIndex(timestamps, start));
            const next = starts[k + 1];
            const x1 = next === undefined ? plotRight : x(fractionalIndex(timestamps, next));
            return (
              <g key={start} className="equity-period">
                {k % 2 === 0 && <rect x={x0} y={PLOT_TOP} width={Math.max(0, x1 - x0)} height={PLOT_HEIGHT} />}
                <line x1={Math.round(x0) + 0.5} x2={Math.round(x0) + 0.5} y1={PLOT_TOP} y2={plotBottom} />
              </g>
            );
          })}
          {eventsShown &&
            events!.map((event, k) => {
              const ex = eventX(event.time);
              return (
                <g key={`${event.time}-${k}`}>
                  {drawWindows && (
                    <rect
                      className="chart-event-window"
                      x={eventX(event.time - windowMs![0])}
                      y={PLOT_TOP}
                      width={Math.max(1, eventX(event.time + windowMs![1]) - eventX(event.time - windowMs![0]))}
                      height={PLOT_HEIGHT}
                    />
                  )}
                  <line className={`chart-event-line is-${event.kind}`} x1={ex} x2={ex} y1={PLOT_TOP} y2={plotBottom}>
                    <title>{`${event.label} ${utcMinuteText(event.time)}`}</title>
                  </line>
                </g>
              );
            })}
          {equityPath && <path className="equity-area" d={`${equityPath}L${x(n - 1).toFixed(1)} ${plotBottom}L${x(equityPoints.find((i) => equity[i] !== null) ?? 0).toFixed(1)} ${plotBottom}Z`} fill={`url(#${id}-fade)`} />}
          {benchmarkShown && <path className="equity-benchmark" d={pathOf(benchmarkPoints, benchmark!, x, y)} />}
          <path className="equity-line" d={equityPath} />
          {showTrades && markersAllowed && <TradeMarkers trades={trades} equity={equity} timestamps={timestamps} x={x} y={y} n={n} ringed={eventsShown ? tradeEvents : NO_EVENTS} />}
          {hasDrawdown && (
            <g className="equity-drawdown">
              <line className="equity-grid-line" x1={LEFT} x2={plotRight} y1={drawdownTop + 0.5} y2={drawdownTop + 0.5} />
              <path className="equity-drawdown-area" d={`M${x(0).toFixed(1)} ${drawdownTop}${drawdownPath.replace(/M/g, "L")}L${x(n - 1).toFixed(1)} ${drawdownTop}Z`} />
              <path className="equity-drawdown-line" d={drawdownPath} />
              <text x={plotRight + 6} y={drawdownTop + 4}>
                0%
              </text>
              <text x={plotRight + 6} y={drawdownTop + DRAWDOWN_BAND}>
                {`-${deepest.toFixed(1)}%`}
              </text>
            </g>
          )}
          <g className="equity-dates">
            {dateLabelPositions(n, plotWidth).map((i) => (
              <text key={i} x={Math.max(LEFT + 30, Math.min(plotRight - 30, x(i)))} y={axisTop + 15} textAnchor="middle">
                {dateLabel(timestamps[i])}
              </text>
            ))}
          </g>
          {curtain && (
            <PeriodCurtain name={selected!.name} at={curtain} x={(t) => x(fractionalIndex(timestamps, t))} hatch={`url(#${id}-hatch)`} right={plotRight} />
          )}
          {cursor !== null && (
            <g className="equity-cursor">
              <line x1={Math.round(x(cursor)) + 0.5} x2={Math.round(x(cursor)) + 0.5} y1={PLOT_TOP} y2={hasDrawdown ? drawdownTop + DRAWDOWN_BAND : plotBottom} />
              {equity[cursor] !== null && <circle cx={x(cursor)} cy={y(equity[cursor]!)} r={3.5} className="equity-cursor-dot" />}
              {benchmarkShown && benchmark![cursor] != null && (
                <circle cx={x(cursor)} cy={y(benchmark![cursor]!)} r={3} className="equity-cursor-benchmark" />
              )}
            </g>
          )}
        </svg>
      </div>
      {cursor !== null && (
        <div className="equity-tooltip" role="status" style={{ left: tipLeft, width: selected ? TIP_WIDTH_PERIOD : TIP_WIDTH }}>
          <CursorReadout
            i={cursor}
            timestamps={timestamps}
            equity={equity}
            benchmark={hasBenchmark ? benchmark : null}
            drawdown={drawdown}
            seriesLabel={seriesLabel}
            events={eventsShown ? events! : []}
            windowMs={windowMs}
            intervalSeconds={intervalSeconds}
            period={selected && curtain ? { name: selected.name, lines: periodLines(selected.name, curtain) } : null}
          />
        </div>
      )}
      <div className="equity-legend">
        <span className="equity-legend-series">{seriesLabel}</span>
        {hasBenchmark && (
          <button type="button" className="equity-toggle is-benchmark" aria-pressed={showBenchmark} onClick={() => setShowBenchmark((v) => !v)}>
            Buy and hold
          </button>
        )}
        {trades.length > 0 && (
          <button
            type="button"
            className="equity-toggle is-trades"
            aria-pressed={showTrades && markersAllowed}
            disabled={!markersAllowed}
            title={markersAllowed ? undefined : `More than ${MARKER_LIMIT} trades: markers are hidden`}
            onClick={() => setShowTrades((v) => !v)}
          >
            Trades
          </button>
        )}
        {hasEvents && (
          <button
            type="button"
            className="equity-toggle is-events"
            aria-pressed={showEvents}
            title={
              eventWindow
                ? `Announced events, shaded from ${eventWindow.beforeMinutes} minutes before to ${eventWindow.afterMinutes} minutes after. Trades open at one have a ring.`
                : "Announced events"
            }
            onClick={() => setShowEvents((v) => !v)}
          >
            Events
          </button>
        )}
        {hasDrawdown && <span className="equity-legend-drawdown">Drawdown</span>}
        {periods.map((p) => (
          <button
            key={p.name}
            type="button"
            className="equity-toggle is-period"
            aria-pressed={period === p.name}
            title={`Show ${p.name} candles: which one the strategy uses at each close, and which one is still forming`}
            onClick={() => setPeriod((current) => (current === p.name ? null : p.name))}
          >
            {`${p.name} candles`}
          </button>
        ))}
        <span className="equity-legend-hint">{`${currency} \u00b7 hover or use \u2190/\u2192 to inspect`}</span>
      </div>
    </div>
  );
}

interface MarkersProps {
  trades: readonly ReportTrade[];
  equity: readonly (number | null)[];
  timestamps: readonly number[];
  n: number;
  x: (i: number) => number;
  y: (v: number) => number;
  ringed: ReadonlyMap<number, ListedEvent[]>;
}

function TradeMarkers({ trades, equity, timestamps, n, x, y, ringed }: MarkersProps) {
  const at = (bar: number) => {
    const v = bar >= 0 && bar < n ? equity[bar] : null;
    return v === null || v === undefined ? null : y(v);
  };
  return (
    <g className="equity-markers">
      {trades.map((t, k) => {
        const entryY = at(t.entryBar);
        const exitY = at(t.exitBar);
        const ex = x(t.entryBar);
        const open = ringed.get(k);
        return (
          <g key={k}>
            {entryY !== null && (
              <path className="equity-entry" d={`M${ex.toFixed(1)} ${(entryY + 9).toFixed(1)}l4.5 7h-9z`}>
                <title>{`Entry ${utcMinuteText(timestamps[t.entryBar])} at ${chartPrice(t.entryPrice)}`}</title>
              </path>
            )}
            {entryY !== null && open && (
              <circle className="equity-entry-ring" cx={ex} cy={entryY + 12.5} r={7}>
                <title>{`Open at ${eventListText(open)}, entered ${utcMinuteText(timestamps[t.entryBar])}`}</title>
              </circle>
            )}
            {exitY !== null && (
              <circle className={`equity-exit ${(t.netPnl ?? 0) >= 0 ? "is-gain" : "is-loss"}`} cx={x(t.exitBar)} cy={exitY} r={3.5}>
                <title>{`Exit ${utcMinuteText(timestamps[t.exitBar])} at ${chartPrice(t.exitPrice)} \u00b7 ${plusSigned(t.returnPct)}`}</title>
              </circle>
            )}
          </g>
        );
      })}
    </g>
  );
}

const chartPrice = (v: number | undefined) => chartValue(v);

interface CurtainProps {
  name: string;
  at: ReturnType<typeof periodAt>;
  x: (time: number) => number;
  hatch: string;
  right: number;
}

function PeriodCurtain({ name, at, x, hatch, right }: CurtainProps) {
  const span = (range: [number, number]) => {
    const x0 = Math.max(LEFT, x(range[0]));
    const x1 = Math.min(right, x(range[1]));
    return { x0, w: Math.max(0, x1 - x0) };
  };
  const inUse = at.inUse ? span(at.inUse) : null;
  const forming = at.forming ? span(at.forming) : null;
  return (
    <g className="equity-curtain">
      {inUse && (
        <g className="is-in-use">
          <rect x={inUse.x0} y={PLOT_TOP} width={inUse.w} height={PLOT_HEIGHT} />
          <line x1={inUse.x0 + inUse.w} x2={inUse.x0 + inUse.w} y1={PLOT_TOP} y2={PLOT_TOP + PLOT_HEIGHT} />
          {inUse.w > 70 && (
            <text x={inUse.x0 + 4} y={PLOT_TOP + PLOT_HEIGHT - 6}>
              {`${name} in use`}
            </text>
          )}
        </g>
      )}
      {forming && (
        <g className={at.partial ? "is-partial" : "is-forming"}>
          <rect x={forming.x0} y={PLOT_TOP} width={forming.w} height={PLOT_HEIGHT} fill={at.partial ? undefined : hatch} />
          {forming.w > 90 && (
            <text x={forming.x0 + 4} y={PLOT_TOP + PLOT_HEIGHT - 6}>
              {at.partial ? `${name} partial \u00b7 left out` : `${name} forming`}
            </text>
          )}
        </g>
      )}
    </g>
  );
}

interface ReadoutProps {
  i: number;
  timestamps: readonly number[];
  equity: readonly (number | null)[];
  benchmark: readonly (number | null)[] | null;
  drawdown: readonly (number | null)[] | null;
  seriesLabel: string;
  events: readonly ListedEvent[];
  windowMs: number[] | null;
  intervalSeconds: number;
  period: { name: string; lines: string[] } | null;
}

function CursorReadout({ i, timestamps, equity, benchmark, drawdown, seriesLabel, events, windowMs, intervalSeconds, period }: ReadoutProps) {
  const open = timestamps[i];
  const close = open + intervalSeconds * 1000;
  const [before, after] = windowMs ?? [0, 0];
  const near = events.filter((e) => e.time - before < Math.max(close, open + 1) && e.time + after >= open);
  const dd = drawdown?.[i];
  return (
    <>
      <div className="equity-tooltip-time">{utcMinuteText(open)}</div>
      <div>
        {`${seriesLabel} ${chartValue(equity[i])} `}
        <span className="equity-tooltip-change">{plusSigned(changeSinceFirst(equity, i))}</span>
      </div>
      {benchmark && (
        <div>
          {`Buy and hold ${chartValue(benchmark[i])} `}
          <span className="equity-tooltip-change">{plusSigned(changeSinceFirst(benchmark, i))}</span>
        </div>
      )}
      {drawdown && dd !== null && dd !== undefined && <div>{dd === 0 ? "Drawdown At peak" : `Drawdown -${dd.toFixed(2)}%`}</div>}
      {near.map((e, k) => (
        <div key={k} className="equity-tooltip-event">{`${e.label} ${utcMinuteText(e.time)}`}</div>
      ))}
      {period && (
        <div className="equity-tooltip-period">
          {period.lines.map((line, k) => (
            <div key={k} className={k === 0 ? "equity-tooltip-period-title" : undefined}>
              {line}
            </div>
          ))}
        </div>
      )}
    </>
  );
}

import { useCallback, useEffect, useId, useLayoutEffect, useMemo, useRef, useState, type PointerEvent as ReactPointerEvent } from "react";
import { directionOf, formatCompact, formatPrice, formatSignedPercent, utcMinuteText } from "../marketFormat";
import { marketApi } from "../marketApi";
import type { ChartInterval, LiveCandle } from "../marketTypes";
import type { PagerView } from "../olderCandles";
import { AutoScaleButton } from "./AutoScaleButton";
import { AxisTags } from "./AxisTags";
import { CandlesLayer, GridLayer, LastPrice } from "./CandleLayers";
import { ChartMenu, ChartMenuItem } from "./ChartMenu";
import { ChartRuler } from "./ChartRuler";
import { ChartToolBar } from "./ChartToolBar";
import { CompareMenu } from "./CompareMenu";
import { CrosshairSyncLine } from "./CrosshairSyncLine";
import { DrawMenu } from "./DrawMenu";
import { DrawingLayer } from "./DrawingLayer";
import { EventLabel, EventMarks } from "./EventMarks";
import { EventsButton } from "./EventsButton";
import { ExportMenu } from "./ExportMenu";
import { IndicatorsMenu } from "./IndicatorsMenu";
import { LowerIndicatorPanes, PriceIndicatorLayer } from "./IndicatorLayers";
import type { CalendarEvent } from "./calendarEvents";
import { candlesFileName, cursorTime, pictureCaption, rulerLines } from "./candleChartText";
import { compareChange, compareValues } from "./chartCompare";
import type { DrawingPoint } from "./chartDrawings";
import { chartGeometry, type ChartGeometry } from "./chartGeometry";
import { linePath, lowerPaneCount } from "./chartIndicators";
import { chartTypeStore, chartTypes, type ChartType } from "./chartPrefs";
import { valueLabel } from "./chartText";
import type { Ruler } from "./chartTools";
import { measureBetween } from "./chartViewport";
import { useCalendarEvents } from "./useCalendarEvents";
import { useChartTools } from "./useChartTools";
import { useCompareState } from "./useCompareState";
import { useCrosshairSource } from "./useCrosshairSource";
import { useDrawingState } from "./useDrawingState";
import { useFrameSize } from "./useFrameSize";
import { useHeikinAshi } from "./useHeikinAshi";
import { useIndicatorState } from "./useIndicatorState";
import { useStableList } from "./useStableList";
import "./ChartTools.css";
import "./CandleChart.css";

/** The pair a chart shows; without it there is no Compare, no Draw and no candle export. */
export interface CandleChartPair {
  symbol: string;
  base: string;
  interval: ChartInterval;
  fetchedAt: number;
}

export interface CandleChartProps {
  /** Every held candle, older pages first. */
  candles: readonly LiveCandle[];
  /** The accessible name and caption. */
  label: string;
  quote: string;
  intraday: boolean;
  /** The last candle is still open. */
  lastOpen: boolean;
  /** pair:SYMBOL: keys the scale, the chart type and the drawings. */
  scaleKey: string | null;
  /** chart:ID: keys the indicators and the compared pairs. */
  indicatorKey: string | null;
  intervalSeconds: number;
  history?: PagerView | null;
  pair?: CandleChartPair | null;
}

interface Cursor {
  /** Held candle index. */
  index: number;
  /** The pointer's y while it is in the price area. */
  y: number | null;
}

const description =
  "Scroll or press + and − to zoom, drag to move in time, drag the price or time scale to stretch it, double click or 0 to see everything, Shift and drag to measure";

/** A pair's candles at one interval, with gestures, indicators, comparison, drawings, events, export and a readout. */
export function CandleChart(props: CandleChartProps) {
  const { label, quote, intraday, lastOpen, scaleKey, indicatorKey, intervalSeconds, history = null, pair = null } = props;
  const candles = useStableList(props.candles);
  const n = candles.length;
  const spacing = n >= 2 ? candles[1].openTime - candles[0].openTime : 0;
  const dataKey = `${label}|${spacing}`;
  const tools = useChartTools(n, dataKey, scaleKey);
  const toolState = tools.get();
  const [start, end] = tools.range();

  const frame = useRef<HTMLDivElement>(null);
  const size = useFrameSize(frame);
  const [svg, setSvg] = useState<SVGSVGElement | null>(null);
  const svgRef = useRef<SVGSVGElement | null>(null);
  const attachSvg = useCallback((el: SVGSVGElement | null) => {
    svgRef.current = el;
    setSvg(el);
  }, []);
  const clipId = `candle-clip${useId().replace(/:/g, "")}`;
  const descId = `${clipId}-desc`;

  const [type, setType] = useChartType(scaleKey);
  const heikin = useHeikinAshi(type === "heikin", candles);
  const drawn = heikin ?? candles;
  const compare = useCompareState(pair ? indicatorKey : null, pair?.interval ?? "1h", pair?.fetchedAt ?? null);
  const comparing = pair !== null && compare.comparing;
  const scale = comparing ? "percent" : toolState.scale;
  const indicators = useIndicatorState(indicatorKey, candles, intervalSeconds, quote);
  const panes = lowerPaneCount(indicators.requests);
  const drawings = useDrawingState(pair ? scaleKey : null);
  const events = useCalendarEvents();
  const crosshair = useCrosshairSource();
  const [cursor, setCursor] = useState<Cursor | null>(null);
  useEffect(() => setCursor(null), [candles]);

  const visible = useMemo(() => candles.slice(start, end), [candles, start, end]);
  const visibleDrawn = useMemo(() => drawn.slice(start, end), [drawn, start, end]);
  const times = useMemo(() => candles.map((c) => c.openTime), [candles]);
  const visibleTimes = useMemo(() => times.slice(start, end), [times, start, end]);
  const compareInputs = useStableList(pair ? compare.lines.map((line) => line.candles) : []);
  const compared = useMemo(
    () => compareInputs.map((other) => (other ? compareValues(candles, other, start, end) : null)),
    [compareInputs, candles, start, end],
  );
  const extras = useMemo(() => compared.flatMap((values) => values ?? []), [compared]);
  const g = useMemo(
    () => chartGeometry(visibleDrawn, size.width, size.height, scale, panes, extras, toolState.stretch),
    [visibleDrawn, size.width, size.height, scale, panes, extras, toolState.stretch],
  );
  tools.setPlot(
    g && {
      left: g.left,
      right: g.right,
      top: g.top,
      valueBottom: g.priceBottom,
      plotBottom: g.bottom,
      indexAt: (x) => start + g.at(x),
      valueAt: (y) => g.value(y),
    },
  );

  // Older candles put in front: the rulers move with their candles.
  const heldFirst = useRef({ dataKey, first: candles[0]?.openTime });
  useLayoutEffect(() => {
    const before = heldFirst.current;
    const first = candles[0]?.openTime;
    if (before.dataKey === dataKey && before.first !== undefined && first !== undefined && first < before.first && spacing > 0)
      tools.shift(Math.round((before.first - first) / spacing));
    heldFirst.current = { dataKey, first };
  }, [candles, dataKey, spacing, tools]);

  // Zoomed into the left end: ask for the page before the first candle.
  const zoomed = tools.zoomed();
  const nearStart = start <= 5;
  const latestHistory = useRef(history);
  latestHistory.current = history;
  useEffect(() => {
    if (zoomed && nearStart) latestHistory.current?.more();
  }, [zoomed, nearStart, candles[0]?.openTime]);

  useEffect(() => {
    if (!svg) return;
    const onWheel = (e: WheelEvent) => {
      const box = svg.getBoundingClientRect();
      if (tools.wheel({ deltaY: e.deltaY, deltaMode: e.deltaMode, x: e.clientX - box.left })) e.preventDefault();
    };
    svg.addEventListener("wheel", onWheel, { passive: false });
    return () => svg.removeEventListener("wheel", onWheel);
  }, [svg, tools]);

  const base = visible[0]?.close ?? Number.NaN;
  const label6 = (v: number) => valueLabel(v, scale, base);
  const cursorIndex = Math.max(start, Math.min(end - 1, cursor?.index ?? end - 1));
  const readCandle = candles[cursorIndex] ?? null;
  const drawingState = drawings.get();
  const lowest = useMemo(() => visible.reduce((low, c) => Math.min(low, c.low), Number.POSITIVE_INFINITY), [visible]);

  const local = (e: { clientX: number; clientY: number }) => {
    const box = svgRef.current!.getBoundingClientRect();
    return { x: e.clientX - box.left, y: e.clientY - box.top };
  };
  const pointAt = (x: number, y: number): DrawingPoint | null => {
    if (!g) return null;
    const time = candles[start + g.at(x)]?.openTime;
    const value = g.value(Math.max(g.top, Math.min(g.priceBottom, y)));
    return time !== undefined && Number.isFinite(value) && value > 0 ? { time, value } : null;
  };
  const moveCursor = (index: number, y: number | null) => {
    setCursor({ index, y });
    crosshair.point(candles[index]?.openTime);
  };

  function onPointerDown(e: ReactPointerEvent<SVGSVGElement>) {
    e.currentTarget.focus({ preventScroll: true });
    if (drawingState.selected) drawings.select(null);
    const p = { ...local(e), shift: e.shiftKey, button: e.button };
    const capture = () => {
      e.currentTarget.setPointerCapture(e.pointerId);
      e.preventDefault();
    };
    if (!tools.onAxis(p.x, p.y) && e.button === 0) {
      const point = pointAt(p.x, p.y);
      if (point && drawings.down(point)) return capture();
    }
    if (tools.pointerDown(p)) capture();
  }

  function onPointerMove(e: ReactPointerEvent<SVGSVGElement>) {
    const p = local(e);
    const point = pointAt(p.x, p.y);
    const used = (point !== null && drawings.move(point)) || tools.pointerMove(p);
    if (used || !g) return;
    moveCursor(start + g.at(p.x), p.y >= g.top && p.y <= g.priceBottom ? p.y : null);
  }

  function onPointerUp() {
    if (!drawings.up()) tools.pointerUp();
  }

  function onPointerLeave() {
    if (toolState.dragging) return;
    setCursor(null);
    crosshair.leave();
    tools.leave();
  }

  function onKeyDown(e: React.KeyboardEvent<SVGSVGElement>) {
    if (drawings.key(e.key) || tools.key(e.key)) return e.preventDefault();
    const from = cursor ? cursorIndex : end - 1;
    const to =
      e.key === "ArrowLeft" ? from - 1 : e.key === "ArrowRight" ? from + 1 : e.key === "Home" ? start : e.key === "End" ? end - 1 : null;
    if (to === null || n === 0) return;
    e.preventDefault();
    moveCursor(Math.max(start, Math.min(end - 1, to)), null);
  }

  const caption = pictureCaption(label, visible);
  const saveCandles = pair
    ? () => marketApi.exportCandles(candlesFileName(pair.symbol, pair.interval, visible), pair.base, quote, visible)
    : undefined;

  return (
    <div className="candle-chart">
      <div className="candle-head">
        <Readout candle={readCandle} quote={quote} lastOpen={lastOpen} isLast={cursorIndex === n - 1} heikin={type === "heikin"} />
        <ChartToolBar
          tools={tools}
          lowest={lowest}
          unit="candles"
          forced={comparing ? { scale: "percent", why: "Comparing pairs reads in percent" } : null}
        >
          <HistoryStatus history={history} atStart={zoomed && nearStart} />
          {indicatorKey && <IndicatorsMenu state={indicators} />}
          {pair && <CompareMenu symbol={pair.symbol} state={compare} />}
          {pair && <DrawMenu drawings={drawings} />}
          <ChartTypeMenu type={type} onChoose={setType} />
          <EventsButton events={events} />
          <ExportMenu svg={svgRef} caption={caption} saveCandles={saveCandles} />
        </ChartToolBar>
      </div>
      {/* The part that takes what room the chart has; a board gives the chart a least height for it. */}
      <div className="candle-frame board-fill" ref={frame}>
        {n === 0 ? (
          <p className="chart-note">No candles to draw yet.</p>
        ) : !g ? (
          <p className="chart-note">Not enough room to draw the chart.</p>
        ) : (
          <svg
            ref={attachSvg}
            className={`candle-svg${tools.className()}${toolState.measuring || drawingState.tool ? " is-measuring" : ""}`}
            viewBox={`0 0 ${size.width} ${size.height}`}
            preserveAspectRatio="none"
            role="img"
            aria-label={label}
            aria-describedby={descId}
            tabIndex={0}
            onPointerDown={onPointerDown}
            onPointerMove={onPointerMove}
            onPointerUp={onPointerUp}
            onPointerCancel={onPointerUp}
            onPointerLeave={onPointerLeave}
            onDoubleClick={(e) => tools.doubleClick(local(e))}
            onKeyDown={onKeyDown}
          >
            <desc id={descId}>{description}</desc>
            <defs>
              <clipPath id={clipId}>
                <rect x={g.left} y={g.top} width={Math.max(0, g.right - g.left)} height={Math.max(0, g.priceBottom - g.top)} />
              </clipPath>
            </defs>
            <GridLayer g={g} scale={scale} base={base} times={visibleTimes} intraday={intraday} height={size.height} />
            <EventMarks events={events.events} times={times} spacing={spacing} start={start} end={end} x={g.x} top={g.top} bottom={g.bottom} />
            <CandlesLayer g={g} candles={visibleDrawn} type={type} newestVisible={end === n} clipId={clipId} />
            {compared.map((values, i) =>
              values ? <ComparedLine key={compare.lines[i].symbol} symbol={compare.lines[i].symbol} i={i} values={values} g={g} clipId={clipId} /> : null,
            )}
            {end === n && <LastPrice g={g} candle={candles[n - 1]} label={label6(candles[n - 1].close)} />}
            <PriceIndicatorLayer indicators={indicators.indicators} g={g} start={start} end={end} cursor={cursorIndex} clipId={clipId} />
            {pair && <DrawingLayer drawings={drawings} g={g} times={times} spacing={spacing} start={start} clipId={clipId} />}
            <LowerIndicatorPanes indicators={indicators.indicators} g={g} start={start} end={end} cursor={cursorIndex} clipId={clipId} />
            <CrosshairSyncLine
              time={crosshair.synced}
              times={visibleTimes}
              x={g.x}
              top={g.top}
              bottom={g.bottom}
              end={(visibleTimes[visibleTimes.length - 1] ?? 0) + spacing}
            />
            {[...toolState.rulers, ...(toolState.pending ? [toolState.pending] : [])].map((ruler, i) => (
              <RulerOnChart
                key={i}
                ruler={ruler}
                g={g}
                start={start}
                end={end}
                candles={candles}
                onRemove={ruler === toolState.pending ? undefined : () => tools.removeRuler(ruler)}
              />
            ))}
            {tools.stretched() && <AutoScaleButton right={g.right} priceBottom={g.priceBottom} onAuto={tools.autoScale} />}
            {cursor && readCandle && (
              <CandleCursor
                g={g}
                candle={readCandle}
                at={cursorIndex - start}
                y={cursor.y}
                label={label6}
                intraday={intraday}
                width={size.width}
                events={events.events}
                length={spacing || intervalSeconds * 1000}
              />
            )}
          </svg>
        )}
      </div>
    </div>
  );
}

function useChartType(scaleKey: string | null): [ChartType, (type: ChartType) => void] {
  const [held, setHeld] = useState(() => ({ key: scaleKey, type: chartTypeStore.get(scaleKey) }));
  const type = held.key === scaleKey ? held.type : chartTypeStore.get(scaleKey);
  if (held.key !== scaleKey) setHeld({ key: scaleKey, type });
  return [
    type,
    (next) => {
      chartTypeStore.set(scaleKey, next);
      setHeld({ key: scaleKey, type: next });
    },
  ];
}

function ChartTypeMenu({ type, onChoose }: { type: ChartType; onChoose: (type: ChartType) => void }) {
  const current = chartTypes.find((t) => t.id === type) ?? chartTypes[0];
  return (
    <ChartMenu
      label={current.label}
      title="How the candles are drawn, kept for this pair"
      name="Chart type"
      content={(close) =>
        chartTypes.map((t) => (
          <ChartMenuItem
            key={t.id}
            label={t.label}
            on={t.id === type}
            checked={t.id === type}
            onClick={() => {
              onChoose(t.id);
              close();
            }}
          />
        ))
      }
    />
  );
}

function HistoryStatus({ history, atStart }: { history: PagerView | null; atStart: boolean }) {
  if (!history) return null;
  if (history.loading) return <span className="chart-history">Loading older candles…</span>;
  if (history.error)
    return (
      <span className="chart-history is-error" title={history.error}>
        Older candles failed
      </span>
    );
  if (atStart && history.full) return <span className="chart-history">Start of history</span>;
  return null;
}

interface ReadoutProps {
  candle: LiveCandle | null;
  quote: string;
  lastOpen: boolean;
  isLast: boolean;
  heikin: boolean;
}

/** The crosshair candle's figures; always the real candle, whatever is drawn. */
function Readout({ candle, quote, lastOpen, isLast, heikin }: ReadoutProps) {
  return (
    <div className="candle-readout">
      <span aria-hidden="true" className="candle-readout-figures">
        {candle && (
          <>
            <span className="candle-readout-time">{utcMinuteText(candle.openTime)}</span>
            <span>O {formatPrice(candle.open)}</span>
            <span>H {formatPrice(candle.high)}</span>
            <span>L {formatPrice(candle.low)}</span>
            <span>
              C <span className={candle.close >= candle.open ? "is-up" : "is-down"}>{formatPrice(candle.close)}</span>
            </span>
            <span>
              Chg <span className={`is-${directionOf(candle.changePct)}`}>{formatSignedPercent(candle.changePct)}</span>
            </span>
            <span>
              Vol {formatCompact(candle.quoteVolume)} {quote}
            </span>
          </>
        )}
      </span>
      {lastOpen && (
        <span className="candle-open-tag" style={{ visibility: isLast ? "visible" : "hidden" }}>
          Open candle
        </span>
      )}
      {heikin && (
        <span className="candle-heikin-tag" title="The readout shows the real candle. The chart draws Heikin Ashi candles calculated from them.">
          Heikin Ashi
        </span>
      )}
    </div>
  );
}

interface ComparedLineProps {
  symbol: string;
  i: number;
  values: (number | null)[];
  g: ChartGeometry;
  clipId: string;
}

function ComparedLine({ symbol, i, values, g, clipId }: ComparedLineProps) {
  const { pct, lastIndex } = compareChange(values);
  const d = linePath(values, 0, values.length, g.x, g.y);
  if (lastIndex < 0) return null;
  const x = g.x(lastIndex);
  const nearRight = x > g.right - 90;
  return (
    <g className={`chart-compare cmp-c${i}`}>
      <path d={d} clipPath={`url(#${clipId})`} />
      <text x={Math.min(g.right - 4, x + 4)} y={g.y(values[lastIndex]!) - 4} textAnchor={nearRight ? "end" : "start"}>
        {`${symbol} ${formatSignedPercent(pct)}`}
      </text>
    </g>
  );
}

interface RulerOnChartProps {
  ruler: Ruler;
  g: ChartGeometry;
  start: number;
  end: number;
  candles: readonly LiveCandle[];
  onRemove?: () => void;
}

// A ruler over the visible candles, its ends held to the screen; none when it lies wholly off screen.
function RulerOnChart({ ruler, g, start, end, candles, onRemove }: RulerOnChartProps) {
  const { from, to } = ruler;
  if (Math.max(from.index, to.index) < start || Math.min(from.index, to.index) > end - 1) return null;
  const onScreen = (i: number) => g.x(Math.max(start, Math.min(end - 1, i)) - start);
  const timeOf = (i: number) => candles[Math.max(0, Math.min(candles.length - 1, i))]?.openTime ?? 0;
  const m = measureBetween({ ...from, time: timeOf(from.index) }, { ...to, time: timeOf(to.index) });
  return (
    <ChartRuler
      x1={onScreen(from.index)}
      y1={g.y(from.value)}
      x2={onScreen(to.index)}
      y2={g.y(to.value)}
      lines={rulerLines(m)}
      bounds={{ left: g.left, right: g.right, top: g.top, bottom: g.bottom }}
      onRemove={onRemove}
    />
  );
}

interface CandleCursorProps {
  g: ChartGeometry;
  candle: LiveCandle;
  /** Visible index. */
  at: number;
  y: number | null;
  label: (v: number) => string;
  intraday: boolean;
  width: number;
  events: readonly CalendarEvent[];
  /** The candle's length in ms. */
  length: number;
}

function CandleCursor({ g, candle, at, y, label, intraday, width, events, length }: CandleCursorProps) {
  const x = g.x(at);
  const closeY = g.y(candle.close);
  const lineY = y ?? (closeY >= g.top && closeY <= g.priceBottom ? closeY : null);
  return (
    <g className="candle-cursor">
      <line x1={x} x2={x} y1={g.top} y2={g.bottom} />
      {lineY !== null && <line x1={g.left} x2={g.right} y1={lineY} y2={lineY} />}
      <EventLabel events={events} from={candle.openTime} to={candle.openTime + length} x={x} top={g.top} left={g.left} right={g.right} />
      <AxisTags
        y={lineY}
        valueText={y !== null ? label(g.value(y)) : label(candle.close)}
        x={x}
        timeText={cursorTime(candle.openTime, intraday)}
        right={g.right}
        bottom={g.bottom}
        width={width}
      />
    </g>
  );
}

import { useCallback, useEffect, useId, useMemo, useRef, useState, type KeyboardEvent, type PointerEvent as ReactPointerEvent } from "react";
import { isShown } from "../../shared/format";
import { AutoScaleButton } from "./AutoScaleButton";
import { AxisTags } from "./AxisTags";
import { ChartRuler } from "./ChartRuler";
import { ChartToolBar } from "./ChartToolBar";
import { CrosshairSyncLine } from "./CrosshairSyncLine";
import { EventLabel, EventMarks } from "./EventMarks";
import { EventsButton } from "./EventsButton";
import { ExportMenu } from "./ExportMenu";
import type { CalendarEvent } from "./calendarEvents";
import { px } from "./chartGeometry";
import type { Ruler } from "./chartTools";
import { measureBetween, nearestIndex } from "./chartViewport";
import { seriesChartGeometry, unitLabel, type ChartSeries, type SeriesChartGeometry } from "./seriesChartGeometry";
import {
  endsLower,
  readoutTimeText,
  readoutValueText,
  seriesRulerLines,
  seriesScaleText,
  seriesTimeIndexes,
  seriesTimeText,
} from "./seriesChartText";
import { useCalendarEvents } from "./useCalendarEvents";
import { useChartTools } from "./useChartTools";
import { useCrosshairSource } from "./useCrosshairSource";
import { useFrameSize } from "./useFrameSize";
import "./ChartTools.css";
import "./CandleChart.css";
import "./SeriesChart.css";

export interface SeriesChartProps {
  series: ChartSeries;
  /** The accessible name, part of the picture's caption and, with the number of values, the key that resets the view. */
  label: string;
  /** Its bounds fix the low and high ends of the value scale. */
  presentation?: { bounds?: readonly [number, number] | null } | null;
  /** The text of a time in the readout, the cursor tag and the time axis. */
  dateLabel?: (time: number) => string;
  /** Keys the stored value scale. */
  scaleKey?: string | null;
  /** Shows the Events switch and the Export menu. */
  market?: boolean;
}

interface Hover {
  index: number;
  /** The pointer's height while it is inside the plot. */
  y: number | null;
}

const help = "Scroll to zoom · Drag to move · Drag a scale to stretch it · Shift drag to measure · Double click to see all · UTC";
const noValues = "No finite observations available for this range.";

const clamp = (i: number, from: number, to: number) => Math.max(from, Math.min(to - 1, i));

/** One series of dated values as a line over a shaded area, with a readout, axes, the last value and the chart tools. */
export function SeriesChart({ series, label, presentation = null, dateLabel, scaleKey = null, market = false }: SeriesChartProps) {
  const times = series.alignment.timestamps;
  const values = series.values;
  const n = Math.min(times.length, values.length);
  const tools = useChartTools(n, `${label}|${n}`, scaleKey);
  const toolState = tools.get();
  const [from, to] = tools.range();
  const bounds = presentation?.bounds ?? null;

  const frame = useRef<HTMLDivElement>(null);
  const size = useFrameSize(frame, { width: 800, height: 320 });
  const [svg, setSvg] = useState<SVGSVGElement | null>(null);
  const svgRef = useRef<SVGSVGElement | null>(null);
  const attachSvg = useCallback((el: SVGSVGElement | null) => {
    svgRef.current = el;
    setSvg(el);
  }, []);
  const id = useId().replace(/:/g, "");
  const clipId = `series-clip${id}`;
  const fadeId = `series-fade${id}`;
  const helpId = `series-help${id}`;

  const events = useCalendarEvents(market);
  const crosshair = useCrosshairSource();
  const [hover, setHover] = useState<Hover | null>(null);
  useEffect(() => setHover(null), [values]);

  const visibleTimes = useMemo(() => times.slice(from, to), [times, from, to]);
  const visibleValues = useMemo(() => values.slice(from, to), [values, from, to]);
  const g = useMemo(
    () => seriesChartGeometry({ alignment: { timestamps: visibleTimes }, values: visibleValues }, size.width, size.height, bounds, toolState.scale, toolState.stretch),
    [visibleTimes, visibleValues, size.width, size.height, bounds, toolState.scale, toolState.stretch],
  );
  const indexAtX = (geometry: SeriesChartGeometry, x: number): number => {
    const share = geometry.right === geometry.left ? 0 : (x - geometry.left) / (geometry.right - geometry.left);
    return from + nearestIndex(visibleTimes, geometry.first + share * (geometry.last - geometry.first));
  };
  tools.setPlot(
    g && {
      left: g.left,
      right: g.right,
      top: g.top,
      valueBottom: g.bottom,
      plotBottom: g.bottom,
      indexAt: (x) => indexAtX(g, x),
      valueAt: (y) => g.value(y),
    },
  );

  useEffect(() => {
    if (!svg) return;
    const onWheel = (e: WheelEvent) => {
      const box = svg.getBoundingClientRect();
      if (tools.wheel({ deltaY: e.deltaY, deltaMode: e.deltaMode, x: e.clientX - box.left })) e.preventDefault();
    };
    svg.addEventListener("wheel", onWheel, { passive: false });
    return () => svg.removeEventListener("wheel", onWheel);
  }, [svg, tools]);

  const lowest = useMemo(() => visibleValues.reduce<number>((low, v) => (isShown(v) ? Math.min(low, v) : low), Number.POSITIVE_INFINITY), [visibleValues]);
  const base = visibleValues.find(isShown) ?? Number.NaN;
  const axisText = (v: number) => seriesScaleText(v, toolState.scale, base);
  const timeText = (time: number) => (dateLabel ? dateLabel(time) : readoutTimeText(time));
  const readIndex = n === 0 ? null : hover ? clamp(hover.index, from, to) : to - 1;
  const readValue = readIndex === null ? null : values[readIndex];
  const unit = unitLabel(series.unit);
  const spacing = n >= 2 ? times[n - 1] - times[n - 2] : 0;

  const local = (e: { clientX: number; clientY: number }) => {
    const box = svgRef.current!.getBoundingClientRect();
    return { x: e.clientX - box.left, y: e.clientY - box.top };
  };
  const hoverAt = (index: number, y: number | null) => {
    setHover({ index, y });
    crosshair.point(times[index]);
  };

  function onPointerDown(e: ReactPointerEvent<SVGSVGElement>) {
    e.currentTarget.focus({ preventScroll: true });
    if (tools.pointerDown({ ...local(e), shift: e.shiftKey, button: e.button })) {
      e.currentTarget.setPointerCapture(e.pointerId);
      e.preventDefault();
    }
  }

  function onPointerMove(e: ReactPointerEvent<SVGSVGElement>) {
    const p = local(e);
    if (tools.pointerMove(p) || !g) return;
    hoverAt(indexAtX(g, p.x), p.y >= g.top && p.y <= g.bottom ? p.y : null);
  }

  function onPointerLeave() {
    if (toolState.dragging) return;
    setHover(null);
    crosshair.leave();
    tools.leave();
  }

  function onKeyDown(e: KeyboardEvent<SVGSVGElement>) {
    if (tools.key(e.key)) return e.preventDefault();
    if (readIndex === null) return;
    const next = e.key === "ArrowLeft" ? readIndex - 1 : e.key === "ArrowRight" ? readIndex + 1 : e.key === "Home" ? from : e.key === "End" ? to - 1 : null;
    if (next === null) return;
    e.preventDefault();
    hoverAt(clamp(next, from, to), null);
  }

  const rulers = [...toolState.rulers, ...(toolState.pending ? [toolState.pending] : [])];
  return (
    <div className={`series-chart${endsLower(values.slice(0, n)) ? " is-negative" : ""}`}>
      <div className="candle-head">
        <div className="candle-readout">
          <span className="candle-readout-time">{readIndex === null ? "No observations" : timeText(times[readIndex])}</span>
          <span>{isShown(readValue) ? `Value ${readoutValueText(readValue)} ${unit}` : `Unavailable / warmup ${unit}`}</span>
        </div>
        {n > 1 && (
          <ChartToolBar tools={tools} lowest={bounds ? Number.NaN : lowest} unit="values">
            {market && <EventsButton events={events} />}
            {market && <ExportMenu svg={svgRef} caption={`${label} · VELMAR World data`} />}
          </ChartToolBar>
        )}
      </div>
      <div className="candle-frame" ref={frame}>
        {!g ? (
          <p className="chart-note">{noValues}</p>
        ) : (
          <svg
            ref={attachSvg}
            className={`candle-svg${tools.className()}${toolState.measuring ? " is-measuring" : ""}`}
            viewBox={`0 0 ${size.width} ${size.height}`}
            preserveAspectRatio="none"
            role="img"
            aria-label={label}
            aria-describedby={helpId}
            tabIndex={0}
            onPointerDown={onPointerDown}
            onPointerMove={onPointerMove}
            onPointerUp={() => tools.pointerUp()}
            onPointerCancel={() => tools.pointerUp()}
            onPointerLeave={onPointerLeave}
            onDoubleClick={(e) => tools.doubleClick(local(e))}
            onKeyDown={onKeyDown}
          >
            <defs>
              <clipPath id={clipId}>
                <rect x={g.left} y={g.top} width={Math.max(0, g.right - g.left)} height={Math.max(0, g.bottom - g.top)} />
              </clipPath>
              <linearGradient id={fadeId} x1="0" y1="0" x2="0" y2="1">
                <stop className="series-fade-top" offset="0" />
                <stop className="series-fade-bottom" offset="1" />
              </linearGradient>
            </defs>
            <ValueGrid g={g} text={axisText} />
            <TimeAxis g={g} times={visibleTimes} allTimes={times} dateLabel={dateLabel} height={size.height} />
            <g className="series-line" clipPath={`url(#${clipId})`}>
              {g.segments.map((run, i) =>
                run.length === 1 ? (
                  <circle key={i} className="series-dot" cx={run[0].x} cy={run[0].y} r={2.5} />
                ) : (
                  <g key={i}>
                    <path className="series-area" fill={`url(#${fadeId})`} d={areaPath(run, g.bottom)} />
                    <path className="series-stroke" d={linePathOf(run)} />
                  </g>
                ),
              )}
            </g>
            <LastValue g={g} value={values[n - 1]} text={axisText} />
            {market && events.on && (
              <EventMarks
                events={events.events}
                times={times}
                spacing={spacing}
                start={from}
                end={to}
                x={(i) => g.x(visibleTimes[i])}
                top={g.top}
                bottom={g.bottom}
              />
            )}
            <CrosshairSyncLine
              time={crosshair.synced}
              times={visibleTimes}
              x={(i) => g.x(visibleTimes[i])}
              top={g.top}
              bottom={g.bottom}
              end={(visibleTimes[visibleTimes.length - 1] ?? 0) + spacing}
            />
            {rulers.map((ruler, i) => (
              <RulerOnSeries
                key={i}
                ruler={ruler}
                g={g}
                from={from}
                to={to}
                times={times}
                onRemove={ruler === toolState.pending ? undefined : () => tools.removeRuler(ruler)}
              />
            ))}
            {tools.stretched() && <AutoScaleButton right={g.right} priceBottom={g.bottom} onAuto={tools.autoScale} />}
            {hover && readIndex !== null && (
              <SeriesCursor
                g={g}
                time={times[readIndex]}
                next={times[readIndex + 1]}
                value={values[readIndex]}
                y={hover.y}
                spacing={spacing}
                events={market ? events.events : []}
                valueText={axisText}
                timeText={timeText(times[readIndex])}
                width={size.width}
              />
            )}
          </svg>
        )}
      </div>
      <p className="series-help" id={helpId}>
        {help}
      </p>
    </div>
  );
}

type Run = SeriesChartGeometry["segments"][number];

const linePathOf = (run: Run): string => run.map((p, i) => `${i === 0 ? "M" : "L"}${px(p.x)} ${px(p.y)}`).join("");
const areaPath = (run: Run, bottom: number): string => `${linePathOf(run)}L${px(run[run.length - 1].x)} ${px(bottom)}L${px(run[0].x)} ${px(bottom)}Z`;

function ValueGrid({ g, text }: { g: SeriesChartGeometry; text: (v: number) => string }) {
  return (
    <g className="series-grid">
      {g.levels(5).map((v, i) => {
        const y = px(g.y(v));
        return (
          <g key={i}>
            <line className="candle-grid" x1={g.left} x2={g.right} y1={y} y2={y} />
            <text className="candle-axis" x={g.right + 8} y={y + 3}>
              {text(v)}
            </text>
          </g>
        );
      })}
    </g>
  );
}

interface TimeAxisProps {
  g: SeriesChartGeometry;
  /** The visible times. */
  times: readonly number[];
  allTimes: readonly number[];
  dateLabel?: (time: number) => string;
  height: number;
}

function TimeAxis({ g, times, allTimes, dateLabel, height }: TimeAxisProps) {
  const indexes = seriesTimeIndexes(times.length, g.right - g.left);
  return (
    <g className="series-time-axis">
      {indexes.map((index, k) => (
        <text
          key={index}
          className="candle-axis"
          x={g.x(times[index])}
          y={height - 6}
          textAnchor={k === 0 ? "start" : k === indexes.length - 1 ? "end" : "middle"}
        >
          {dateLabel ? dateLabel(times[index]) : seriesTimeText(times[index], allTimes)}
        </text>
      ))}
    </g>
  );
}

function LastValue({ g, value, text }: { g: SeriesChartGeometry; value: number | null | undefined; text: (v: number) => string }) {
  if (!isShown(value)) return null;
  const y = px(g.y(value));
  if (!(y >= g.top && y <= g.bottom)) return null;
  return (
    <g className="series-last">
      <line x1={g.left} x2={g.right} y1={y} y2={y} />
      <rect x={g.right + 2} y={y - 10} width={65} height={20} rx={2} />
      <text x={g.right + 7} y={y + 4}>
        {text(value)}
      </text>
    </g>
  );
}

interface RulerOnSeriesProps {
  ruler: Ruler;
  g: SeriesChartGeometry;
  from: number;
  to: number;
  times: readonly number[];
  onRemove?: () => void;
}

// A ruler over the visible values, its ends held to the screen; none when both ends lie before or both after it.
function RulerOnSeries({ ruler, g, from, to, times, onRemove }: RulerOnSeriesProps) {
  const a = ruler.from;
  const b = ruler.to;
  if ((a.index < from && b.index < from) || (a.index >= to && b.index >= to)) return null;
  const timeOf = (i: number) => times[Math.max(0, Math.min(times.length - 1, i))] ?? 0;
  const x = (i: number) => g.x(timeOf(clamp(i, from, to)));
  const m = measureBetween({ ...a, time: timeOf(a.index) }, { ...b, time: timeOf(b.index) });
  return (
    <ChartRuler
      x1={x(a.index)}
      y1={g.y(a.value)}
      x2={x(b.index)}
      y2={g.y(b.value)}
      lines={seriesRulerLines(m)}
      bounds={{ left: g.left, right: g.right, top: g.top, bottom: g.bottom }}
      onRemove={onRemove}
    />
  );
}

interface SeriesCursorProps {
  g: SeriesChartGeometry;
  time: number;
  /** The next value's time, if any. */
  next: number | undefined;
  value: number | null | undefined;
  /** The pointer's height inside the plot, or null. */
  y: number | null;
  spacing: number;
  events: readonly CalendarEvent[];
  valueText: (v: number) => string;
  timeText: string;
  width: number;
}

function SeriesCursor({ g, time, next, value, y, spacing, events, valueText, timeText, width }: SeriesCursorProps) {
  const x = g.x(time);
  const valueY = isShown(value) ? g.y(value) : null;
  const lineY = y ?? valueY;
  const tagValue = y !== null ? g.value(y) : value;
  return (
    <g className="chart-cursor series-cursor">
      <line x1={x} x2={x} y1={g.top} y2={g.bottom} />
      {lineY !== null && <line x1={g.left} x2={g.right} y1={lineY} y2={lineY} />}
      {spacing > 0 && <EventLabel events={events} from={time} to={next ?? time + spacing} x={x} top={g.top} left={g.left} right={g.right} />}
      {valueY !== null && <circle className="series-cursor-dot" cx={x} cy={valueY} r={3} />}
      <AxisTags y={lineY} valueText={isShown(tagValue) ? valueText(tagValue) : ""} x={x} timeText={timeText} right={g.right} bottom={g.bottom} width={width} />
    </g>
  );
}

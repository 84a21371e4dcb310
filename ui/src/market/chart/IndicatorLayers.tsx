import { memo } from "react";
import type { IndicatorResult } from "../marketTypes";
import type { ChartGeometry } from "./chartGeometry";
import { axisLabelsFit, indicatorColour, indicatorLegend, linePath, lowerPaneResults, paneContent, placedResults } from "./chartIndicators";
import { significant } from "./chartText";
import { valueScale } from "./chartViewport";

export interface IndicatorLayerProps {
  indicators: readonly IndicatorResult[];
  g: ChartGeometry;
  /** The visible candles [start, end) among the held ones. */
  start: number;
  end: number;
  /** The held index of the crosshair candle, for the legends. */
  cursor: number;
  clipId: string;
}

/** The price-pane indicators over the candles, clipped to the price area, with their legends. */
export function PriceIndicatorLayer({ indicators, g, start, end, cursor, clipId }: IndicatorLayerProps) {
  const results = placedResults(indicators, "price");
  if (results.length === 0) return null;
  return (
    <g className="ind-price">
      <g clipPath={`url(#${clipId})`}>
        {results.map(({ result, i }) => (
          <PriceLines key={i} result={result} i={i} g={g} start={start} end={end} />
        ))}
      </g>
      {results.map(({ result, i }, k) => (
        <text key={i} className={`ind-legend ${indicatorColour(i)}`} x={g.left + 4} y={g.top + 12 + 13 * k}>
          {indicatorLegend(result, cursor)}
        </text>
      ))}
    </g>
  );
}

// Redrawn only when the answer, the view or the geometry change, not when the crosshair moves.
const PriceLines = memo(function PriceLines({ result, i, g, start, end }: { result: IndicatorResult; i: number; g: ChartGeometry; start: number; end: number }) {
  return (
    <>
      {result.lines.map((line) => (
        <path
          key={line.name}
          className={`ind-line ${indicatorColour(i)}${line.name === "Middle" ? " is-dashed" : ""}`}
          d={linePath(line.values, start, end, g.x, g.y)}
        />
      ))}
    </>
  );
});

/** The RSI and MACD panes under the volume band, as many as the geometry has. */
export function LowerIndicatorPanes({ indicators, g, start, end, cursor }: IndicatorLayerProps) {
  const results = lowerPaneResults(indicators, g.panes.length);
  return (
    <>
      {results.map(({ result, i }, k) => (
        <LowerPane key={i} result={result} colour={indicatorColour(i)} pane={g.panes[k]} g={g} start={start} end={end} cursor={cursor} />
      ))}
    </>
  );
}

interface LowerPaneProps {
  result: IndicatorResult;
  colour: string;
  pane: { top: number; bottom: number };
  g: ChartGeometry;
  start: number;
  end: number;
  cursor: number;
}

function LowerPane({ result, colour, pane, g, start, end, cursor }: LowerPaneProps) {
  const content = paneContent(result, start, end);
  return (
    <g className="ind-pane">
      {!content.empty && <PaneBody result={result} colour={colour} pane={pane} g={g} start={start} end={end} low={content.range[0]} high={content.range[1]} />}
      <text className={`ind-legend ${colour}`} x={g.left + 4} y={pane.top + 11}>
        {content.empty ? content.text : indicatorLegend(result, cursor)}
      </text>
    </g>
  );
}

interface PaneBodyProps extends Omit<LowerPaneProps, "cursor"> {
  low: number;
  high: number;
}

const PaneBody = memo(function PaneBody({ result, colour, pane, g, start, end, low, high }: PaneBodyProps) {
  const range = [low, high];
  const scale = valueScale("linear", range[0], range[1], pane.top + 4, pane.bottom - 2, result.bounds ? 0 : 0.08, result.bounds);
  const y0 = scale.y(Math.max(scale.min, Math.min(scale.max, 0)));
  // A pane too short for its labels keeps the level lines and drops the labels, rather than let them collide.
  const rangeYs = [scale.y(range[1]) + 8, scale.y(range[0])];
  const labelled = axisLabelsFit(result.levels.length > 0 ? result.levels.map(scale.y) : rangeYs);
  return (
    <>
      <line className="ind-pane-edge" x1={g.left} x2={g.right} y1={pane.top} y2={pane.top} />
      {result.levels.map((level) => (
        <g key={level}>
          <line className="ind-level" x1={g.left} x2={g.right} y1={scale.y(level)} y2={scale.y(level)} />
          {labelled && (
            <text className="ind-axis" x={g.right + 8} y={scale.y(level) + 3}>
              {significant(level, 5)}
            </text>
          )}
        </g>
      ))}
      {result.levels.length === 0 && labelled && (
        <>
          <text className="ind-axis" x={g.right + 8} y={scale.y(range[1]) + 8}>
            {significant(range[1], 5)}
          </text>
          <text className="ind-axis" x={g.right + 8} y={scale.y(range[0])}>
            {significant(range[0], 5)}
          </text>
        </>
      )}
      {result.lines.map((line) =>
        line.style === "columns" ? (
          <Columns key={line.name} values={line.values} start={start} end={end} g={g} y={scale.y} y0={y0} />
        ) : (
          <path
            key={line.name}
            className={`ind-line ${line.name === "Signal" ? "ind-signal" : colour}`}
            d={linePath(line.values, start, end, g.x, scale.y)}
          />
        ),
      )}
    </>
  );
});

interface ColumnsProps {
  values: readonly (number | null)[];
  start: number;
  end: number;
  g: ChartGeometry;
  y: (v: number) => number;
  y0: number;
}

const tenth = (v: number) => Math.round(v * 10) / 10;

// One column from the zero line per known value, the rising and falling ones as one path each.
// Where candles are denser than pixels, a pixel column keeps its tallest rising and falling values.
function Columns({ values, start, end, g, y, y0 }: ColumnsProps) {
  let up = "";
  let down = "";
  const width = Math.max(1, g.body);
  const rect = (centre: number, v: number) => {
    const top = Math.min(y0, y(v));
    const height = Math.max(0.5, Math.abs(y(v) - y0));
    return `M${tenth(centre - width / 2)} ${tenth(top)}h${tenth(width)}v${tenth(height)}h${-tenth(width)}Z`;
  };
  const dense = g.step < 1;
  for (let i = start; i < end; ) {
    const column = Math.floor(g.x(i - start));
    let rise: number | null = null;
    let fall: number | null = null;
    let next = i;
    do {
      const v = values[next];
      if (typeof v === "number" && Number.isFinite(v)) {
        if (v >= 0) rise = rise === null ? v : Math.max(rise, v);
        else fall = fall === null ? v : Math.min(fall, v);
      }
      next++;
    } while (dense && next < end && Math.floor(g.x(next - start)) === column);
    const centre = next - i > 1 ? column + 0.5 : g.x(i - start);
    if (rise !== null) up += rect(centre, rise);
    if (fall !== null) down += rect(centre, fall);
    i = next;
  }
  return (
    <g className="ind-columns">
      <path className="is-up" d={up} />
      <path className="is-down" d={down} />
    </g>
  );
}

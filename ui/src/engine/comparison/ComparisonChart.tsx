import { useMemo } from "react";
import { formatFixed, formatInteger } from "../../shared/format";
import { isoDay } from "../engineDays";
import type { ComparisonRow } from "./comparison";
import { CHART_HEIGHT, CHART_WIDTH, comparisonChart } from "./comparisonChart";

/** Each market's equity rebased to 100, on one time axis. */
export function ComparisonChart({ rows }: { rows: readonly ComparisonRow[] }) {
  const model = useMemo(() => comparisonChart(rows), [rows]);
  if (!model) return null;
  const symbols = model.curves.map((c) => c.symbol).join(", ");
  return (
    <figure className="comparison-chart" aria-label="Equity of each market, starting at 100">
      <div className="cc-plot">
        <span className="cc-axis cc-top">{formatInteger(model.max)}</span>
        <span className="cc-axis cc-bottom">{formatInteger(model.min)}</span>
        <svg
          viewBox={`0 0 ${CHART_WIDTH} ${CHART_HEIGHT}`}
          preserveAspectRatio="none"
          role="img"
          aria-label={`Equity curves of ${symbols}`}
        >
          <line className="cc-base" x1={0} x2={CHART_WIDTH} y1={model.baseY} y2={model.baseY} vectorEffect="non-scaling-stroke" />
          {model.curves.map((c) => (
            <polyline key={c.symbol} points={c.points} fill="none" stroke={c.colour} strokeWidth={1.6} vectorEffect="non-scaling-stroke" />
          ))}
        </svg>
      </div>
      <figcaption>
        <span className="cc-days">
          <span>{isoDay(model.firstTime)}</span>
          <span>{isoDay(model.lastTime)}</span>
        </span>
        <span className="cc-legend">
          {model.curves.map((c) => (
            <span key={c.symbol}>
              <i className="cc-dot" style={{ background: c.colour }} aria-hidden="true" />
              {c.symbol} {formatFixed(c.final, 1)}
            </span>
          ))}
        </span>
      </figcaption>
    </figure>
  );
}

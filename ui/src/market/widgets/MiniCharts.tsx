import type { ReactNode } from "react";
import type { Direction } from "../marketFormat";
import { columnGeometry, ringSlices, type RingSliceInput } from "./miniCharts";
import "./widgets.css";

export interface Ring {
  name: string;
  slices: readonly RingSliceInput[];
}

const ringRadius = (i: number) => 52 - 17 * i;
const ringStroke = (i: number) => (i === 0 ? 12 : 9);
const percentText = (share: number) => `${(share * 100).toFixed(1)}%`;

/** Rings of shares drawn clockwise from the top in a 120 × 120 box, with content in the middle. */
export function MiniDonut({ rings, center, label }: { rings: readonly Ring[]; center?: ReactNode; label: string }) {
  return (
    <div className="mini-donut" role="img" aria-label={label}>
      <svg viewBox="0 0 120 120" aria-hidden="true">
        {rings.map((ring, i) => {
          const r = ringRadius(i);
          const circumference = 2 * Math.PI * r;
          return (
            <g key={ring.name} className={`mini-donut-ring ring-${i}`} strokeWidth={ringStroke(i)} fill="none">
              <circle className="mini-donut-track" cx="60" cy="60" r={r} />
              {ringSlices(ring.slices, circumference).map((s) => (
                <circle
                  key={s.label}
                  className={`mini-donut-slice is-${s.tone}`}
                  cx="60"
                  cy="60"
                  r={r}
                  strokeDasharray={`${s.length} ${circumference - s.length}`}
                  strokeDashoffset={-s.start}
                  transform="rotate(-90 60 60)"
                >
                  <title>{`${ring.name}, ${s.label}: ${percentText(s.share)}`}</title>
                </circle>
              ))}
            </g>
          );
        })}
      </svg>
      {center != null && <div className="mini-donut-center">{center}</div>}
    </div>
  );
}

export interface ColumnInput {
  value: number;
  tone: Direction;
  title: string;
}

export interface MiniColumnsProps {
  bars: readonly ColumnInput[];
  /** First, middle and last axis labels. */
  axis: readonly [string, string?, string?];
  label: string;
  marked?: number;
  /** Where the middle label sits, a fraction of the width. */
  middleAt?: number;
}

/** Columns standing on a zero line, with a three-label axis under them. */
export function MiniColumns({ bars, axis, label, marked, middleAt }: MiniColumnsProps) {
  const { zero, bars: placed } = columnGeometry(bars.map((b) => b.value));
  const [first, middle, last] = axis;
  return (
    <div className="mini-columns" role="img" aria-label={label}>
      <div className="mini-columns-plot">
        <span className="mini-columns-zero" style={{ top: `${zero}%` }} />
        {placed.map((bar, i) => (
          <span
            key={i}
            className={`mini-columns-bar is-${bars[i].tone}${i === marked ? " is-marked" : ""}${bar.value !== 0 ? " has-value" : ""}`}
            title={bars[i].title}
            style={{ left: `${bar.left}%`, width: `${bar.width}%`, top: `${bar.top}%`, height: `${bar.height}%` }}
          />
        ))}
      </div>
      <div className="mini-columns-axis" aria-hidden="true">
        <span className="mini-columns-first">{first}</span>
        {middle !== undefined && (
          <span className="mini-columns-middle" style={middleAt !== undefined ? { left: `${middleAt * 100}%` } : undefined}>
            {middle}
          </span>
        )}
        {last !== undefined && <span className="mini-columns-last">{last}</span>}
      </div>
    </div>
  );
}

export interface LegendRow {
  tone: Direction;
  name: string;
  value: string;
  detail?: string;
}

/** One row per entry: a colour mark of its tone, the name, the value and a small detail. */
export function MiniLegend({ rows }: { rows: readonly LegendRow[] }) {
  return (
    <ul className="mini-legend">
      {rows.map((row) => (
        <li key={row.name} className="mini-legend-row">
          <span className={`mini-legend-mark is-${row.tone}`} aria-hidden="true" />
          <span className="mini-legend-name">{row.name}</span>
          <span className="mini-legend-value">{row.value}</span>
          {row.detail && <span className="mini-legend-detail">{row.detail}</span>}
        </li>
      ))}
    </ul>
  );
}

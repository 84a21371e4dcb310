import type { ReactNode } from "react";
import type { Direction } from "../marketFormat";
import "./stats.css";

export interface Figure {
  label: string;
  value: ReactNode;
  /** Colours the value. */
  tone?: Direction;
}

/** Labelled figures, one a row, values right-aligned. */
export function FigureList({ rows }: { rows: readonly Figure[] }) {
  return (
    <dl className="figure-list">
      {rows.map((row) => (
        <div key={row.label} className="figure-row">
          <dt>{row.label}</dt>
          <dd className={row.tone ? `is-${row.tone}` : undefined}>{row.value}</dd>
        </div>
      ))}
    </dl>
  );
}

import type { ChartGeometry } from "./chartGeometry";
import { fibLevels, ratioText, timeToIndex, type Drawing, type DrawingStateModel } from "./chartDrawings";
import { significant } from "./chartText";
import { RemoveButton } from "./ChartRuler";

export interface DrawingLayerProps {
  drawings: DrawingStateModel;
  g: ChartGeometry;
  /** Every held open time, and the candle spacing. */
  times: readonly number[];
  spacing: number;
  /** The held index of the first visible candle. */
  start: number;
  clipId: string;
}

const value6 = (v: number) => significant(v, 6);

/** The pair's drawings and the one being dragged, clipped to the price area; the selected one has a remove button. */
export function DrawingLayer({ drawings, g, times, spacing, start, clipId }: DrawingLayerProps) {
  const { list, draft, selected, tool } = drawings.get();
  const xOf = (time: number) => g.x(timeToIndex(times, spacing, time) - start);
  const shown = draft ? [...list, draft] : list;
  const chosen = list.find((d) => d.id === selected) ?? null;
  return (
    <>
      <g clipPath={`url(#${clipId})`}>
        <g className="chart-drawings">
          {shown.map((d) => {
            const isDraft = d === draft;
            return (
              <g
                key={d.id}
                className={`chart-drawing is-${d.kind}${d.id === selected ? " is-selected" : ""}${isDraft ? " is-draft" : ""}`}
                onPointerDown={(e) => {
                  // While a tool is chosen the press places a drawing instead.
                  if (isDraft || tool || e.button !== 0) return;
                  e.stopPropagation();
                  drawings.select(d.id);
                }}
              >
                <DrawingShape d={d} g={g} xOf={xOf} />
              </g>
            );
          })}
        </g>
      </g>
      {chosen && <DrawingRemove d={chosen} g={g} xOf={xOf} onRemove={() => drawings.remove(chosen.id)} />}
    </>
  );
}

interface ShapeProps {
  d: Drawing;
  g: ChartGeometry;
  xOf: (time: number) => number;
}

function HitLine(props: { x1: number; y1: number; x2: number; y2: number }) {
  return (
    <>
      <line className="hit" {...props} />
      <line {...props} />
    </>
  );
}

function DrawingShape({ d, g, xOf }: ShapeProps) {
  const ya = g.y(d.a.value);
  const yb = g.y(d.b.value);
  const xa = xOf(d.a.time);
  const xb = xOf(d.b.time);
  switch (d.kind) {
    case "hline":
      return (
        <>
          <HitLine x1={g.left} y1={ya} x2={g.right} y2={ya} />
          <text x={g.left + 4} y={ya - 4}>
            {value6(d.a.value)}
          </text>
        </>
      );
    case "trend":
      return (
        <>
          <HitLine x1={xa} y1={ya} x2={xb} y2={yb} />
          <circle cx={xa} cy={ya} r={2.5} />
          <circle cx={xb} cy={yb} r={2.5} />
        </>
      );
    case "rect":
      return <rect x={Math.min(xa, xb)} y={Math.min(ya, yb)} width={Math.abs(xb - xa)} height={Math.abs(yb - ya)} />;
    case "fib": {
      const from = Math.min(xa, xb);
      const to = Math.max(xa, xb, from + 40);
      return (
        <>
          <line className="fib-diagonal" x1={xa} y1={ya} x2={xb} y2={yb} />
          {fibLevels(d).map(({ ratio, value }) => {
            const y = g.y(value);
            return (
              <g key={ratio}>
                <HitLine x1={from} y1={y} x2={to} y2={y} />
                <text x={from + 3} y={y - 3}>
                  {`${ratioText(ratio)}  ·  ${value6(value)}`}
                </text>
              </g>
            );
          })}
        </>
      );
    }
  }
}

function DrawingRemove({ d, g, xOf, onRemove }: ShapeProps & { onRemove: () => void }) {
  const rawX = d.kind === "hline" ? g.right - 12 : Math.max(xOf(d.a.time), xOf(d.b.time)) + 10;
  const rawY = g.y(Math.max(d.a.value, d.b.value)) - 10;
  const x = Math.max(g.left + 8, Math.min(g.right - 8, rawX));
  const y = Math.max(g.top + 8, Math.min(g.priceBottom - 8, rawY));
  return <RemoveButton x={x - 6.5} y={y - 6.5} label="Take away this drawing" onRemove={onRemove} />;
}

import { svgButtonProps } from "./svgButton";

export interface PlotBounds {
  left: number;
  right: number;
  top: number;
  bottom: number;
}

export interface ChartRulerProps {
  x1: number;
  y1: number;
  x2: number;
  y2: number;
  lines: readonly string[];
  bounds: PlotBounds;
  onRemove?: () => void;
}

/** A measurement between two points: its box, its line and a label with the remove button. */
export function ChartRuler({ x1, y1, x2, y2, lines, bounds, onRemove }: ChartRulerProps) {
  const up = y2 <= y1;
  const longest = Math.max(0, ...lines.map((l) => l.length));
  const width = longest * 6.2 + (onRemove ? 30 : 14);
  const height = lines.length * 13 + 8;
  const wantX = x2 < x1 ? x2 - width - 8 : x2 + 8;
  const wantY = up ? y2 - height - 6 : y2 + 6;
  const lx = Math.max(bounds.left, Math.min(bounds.right - width, wantX));
  const ly = Math.max(bounds.top, Math.min(bounds.bottom - height, wantY));
  return (
    <g className={`chart-ruler ${up ? "is-up" : "is-down"}`}>
      <rect className="chart-ruler-box" x={Math.min(x1, x2)} y={Math.min(y1, y2)} width={Math.abs(x2 - x1)} height={Math.abs(y2 - y1)} />
      <line className="chart-ruler-line" x1={x1} y1={y1} x2={x2} y2={y2} />
      <g className="chart-ruler-label">
        <rect className="chart-ruler-tag" x={lx} y={ly} width={width} height={height} rx={3} />
        {lines.map((line, i) => (
          <text key={i} x={lx + 7} y={ly + 15 + 13 * i}>
            {line}
          </text>
        ))}
        {onRemove && <RemoveButton x={lx + width - 16} y={ly + 3} label="Take away this ruler" onRemove={onRemove} />}
      </g>
    </g>
  );
}

export interface RemoveButtonProps {
  x: number;
  y: number;
  label: string;
  onRemove: () => void;
}

/** A 13 × 13 cross button inside a chart; its presses and double clicks stay with it. */
export function RemoveButton({ x, y, label, onRemove }: RemoveButtonProps) {
  return (
    <g className="chart-ruler-remove" transform={`translate(${x} ${y})`} {...svgButtonProps(label, onRemove)}>
      <title>{label}</title>
      <rect width={13} height={13} rx={2} />
      <path d="M3.5 3.5l6 6M9.5 3.5l-6 6" />
    </g>
  );
}

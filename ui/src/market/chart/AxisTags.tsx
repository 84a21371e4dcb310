export interface AxisTagsProps {
  /** The y of the value tag; none without a horizontal crosshair line. */
  y: number | null;
  valueText: string;
  x: number;
  timeText: string;
  right: number;
  bottom: number;
  width: number;
}

/** The crosshair's value tag right of the plot and its time tag under it. */
export function AxisTags({ y, valueText, x, timeText, right, bottom, width }: AxisTagsProps) {
  const timeWidth = timeText.length * 6.2 + 10;
  const timeLeft = Math.max(0, Math.min(width - timeWidth, x - timeWidth / 2));
  return (
    <g className="chart-axis-tags">
      {y !== null && (
        <g className="chart-axis-tag is-value">
          <rect x={right + 2} y={y - 9} width={Math.max(62, valueText.length * 6.2 + 10)} height={18} rx={2} />
          <text x={right + 7} y={y + 4}>
            {valueText}
          </text>
        </g>
      )}
      <g className="chart-axis-tag is-time">
        <rect x={timeLeft} y={bottom + 2} width={timeWidth} height={16} rx={2} />
        <text x={timeLeft + 5} y={bottom + 14}>
          {timeText}
        </text>
      </g>
    </g>
  );
}

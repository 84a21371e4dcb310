import { svgButtonProps } from "./svgButton";

export interface AutoScaleButtonProps {
  /** The plot's right edge and the price area's bottom. */
  right: number;
  priceBottom: number;
  onAuto: () => void;
}

const label = "Fit the scale to the values on screen";

/** Shown while the value scale is stretched: fits it to the values on screen again. */
export function AutoScaleButton({ right, priceBottom, onAuto }: AutoScaleButtonProps) {
  return (
    <g className="chart-auto" transform={`translate(${right + 14} ${priceBottom - 20})`} {...svgButtonProps(label, onAuto)}>
      <title>Fit the scale to the values on screen again (double click the scale)</title>
      <rect width={36} height={16} rx={2} />
      <text x={18} y={11.5} textAnchor="middle">
        Auto
      </text>
    </g>
  );
}

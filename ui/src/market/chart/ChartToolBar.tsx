import type { ReactNode } from "react";
import type { ChartTools } from "./chartTools";
import { isPositive, type ScaleMode } from "./chartViewport";

export interface ForcedScale {
  scale: ScaleMode;
  why: string;
}

export interface ChartToolBarProps {
  tools: ChartTools;
  /** The lowest value on screen; Log needs it above zero. */
  lowest: number;
  /** What Measure counts, such as "candles". */
  unit: string;
  /** The chart's menus and status, first in the bar. */
  children?: ReactNode;
  forced?: ForcedScale | null;
}

const scaleButtons: readonly { mode: ScaleMode; text: string; title: string }[] = [
  { mode: "linear", text: "Lin", title: "Linear scale" },
  { mode: "log", text: "Log", title: "Log scale: equal ratios take equal heights" },
  { mode: "percent", text: "%", title: "Percent scale: each level against the first value on screen" },
];

const logNeedsPositive = "Log scale needs every value on screen above zero";

/** The chart's tools: its menus, Clear, All, Measure and the scale choice. A press on the bar never reaches the chart. */
export function ChartToolBar({ tools, lowest, unit, children, forced = null }: ChartToolBarProps) {
  const state = tools.get();
  const shown = forced?.scale ?? state.scale;
  return (
    <div className="chart-toolbar" onPointerDown={(e) => e.stopPropagation()} onDoubleClick={(e) => e.stopPropagation()}>
      {children}
      {state.rulers.length > 0 && (
        <button type="button" className="chart-tool" title="Take away every ruler (Escape takes the last)" onClick={tools.clear}>
          Clear
        </button>
      )}
      {tools.zoomed() && (
        <button type="button" className="chart-tool" title="See everything again (double click or 0)" onClick={tools.reset}>
          All
        </button>
      )}
      <button
        type="button"
        className={`chart-tool${state.measuring ? " is-on" : ""}`}
        aria-pressed={state.measuring}
        title={`Measure: drag across the chart, or hold Shift and drag. Change, ${unit} and time between two points`}
        onClick={() => tools.setMeasuring(!state.measuring)}
      >
        Measure
      </button>
      <div className="chart-scale" role="radiogroup" aria-label="Scale">
        {scaleButtons.map(({ mode, text, title }) => {
          const logBlocked = mode === "log" && !isPositive(lowest);
          const disabled = forced ? mode !== forced.scale : logBlocked;
          return (
            <button
              key={mode}
              type="button"
              role="radio"
              aria-checked={shown === mode}
              className={`chart-tool${shown === mode ? " is-on" : ""}`}
              disabled={disabled}
              title={forced ? forced.why : logBlocked ? logNeedsPositive : title}
              onClick={() => {
                if (!forced) tools.setScale(mode);
              }}
            >
              {text}
            </button>
          );
        })}
      </div>
    </div>
  );
}

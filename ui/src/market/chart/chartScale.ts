// The value-scale mode chosen for each chart; "linear" is the default and is never stored.
import { chartPrefStore } from "./chartPrefs";
import type { ScaleMode } from "./chartViewport";

export const chartScaleKey = "velmar.market.chart.scale.v1";

const scaleStore = chartPrefStore<ScaleMode>(
  chartScaleKey,
  (v) => (v === "linear" || v === "log" || v === "percent" ? v : null),
  "linear",
);

/** The stored mode of the chart, "linear" when none or without a key. */
export const chartScaleOf = (chartKey: string | null | undefined): ScaleMode => scaleStore.get(chartKey);

/** Stores the mode ("linear" deletes the entry); without a key nothing happens. */
export const saveChartScale = (chartKey: string | null | undefined, mode: ScaleMode): void => scaleStore.set(chartKey, mode);

import { chartIntervals } from "../marketApi";
import type { ChartInterval } from "../marketTypes";
import { ChoiceGroup } from "../widgets/ChoiceGroup";
import type { PairChartState } from "./pairChartState";

/** The chart's interval choice and its Refresh button. */
export function ChartControls({ interval, onInterval, chart }: { interval: ChartInterval; onInterval: (interval: ChartInterval) => void; chart: PairChartState }) {
  return (
    <div className="chart-controls">
      <ChoiceGroup
        label="Chart interval"
        choices={chartIntervals.map((c) => ({ value: c.interval, label: c.interval, title: c.span }))}
        value={interval}
        onChange={onInterval}
      />
      <button type="button" className="chart-refresh" disabled={chart.loading} onClick={chart.refresh}>
        {chart.loading ? "Updating…" : "Refresh"}
      </button>
    </div>
  );
}

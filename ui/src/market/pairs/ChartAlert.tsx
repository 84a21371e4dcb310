import type { PairChartState } from "./pairChartState";

/** The chart's failure with a way to ask again; nothing while it has none. */
export function ChartAlert({ chart }: { chart: PairChartState }) {
  if (chart.error === null) return null;
  return (
    <div className="chart-alert" role="alert">
      <span>{chart.error}</span>
      <button type="button" onClick={chart.refresh}>
        Retry
      </button>
    </div>
  );
}

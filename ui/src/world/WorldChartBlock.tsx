import { useCallback, useMemo } from "react";
import { SeriesChart } from "../market/chart/SeriesChart";
import type { WorldSeries } from "./worldData";
import { worldDateText, worldSeriesToChartSeries } from "./worldDataModel";
import { chartLabel } from "./worldViewText";

/** A World series in the series chart, dated by its frequency, with the market charts' events and export. */
export function WorldChartBlock({ series }: { series: WorldSeries }) {
  const chart = useMemo(() => worldSeriesToChartSeries(series), [series]);
  const frequency = series.frequency;
  const dateLabel = useCallback((time: number) => worldDateText(time, frequency), [frequency]);
  return <SeriesChart series={chart} label={chartLabel(series)} dateLabel={dateLabel} scaleKey={`world:${series.id}`} market />;
}

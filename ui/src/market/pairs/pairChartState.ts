import type { ChartData } from "../chart/useChartData";

/** The chart state a pairs view holds for its pair and interval. */
export type PairChartState = ChartData;

import type { ChartInterval } from "./marketTypes";
import { chartIntervals } from "./marketApi";

/** A spot pair symbol: 5 to 20 characters A-Z and 0-9. */
export const isPairSymbol = (text: unknown): text is string => typeof text === "string" && /^[A-Z0-9]{5,20}$/.test(text);

export const isChartInterval = (text: unknown): text is ChartInterval => chartIntervals.some((c) => c.interval === text);

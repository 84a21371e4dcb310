import { useEffect, useReducer, useState } from "react";
import { createChartTools, type ChartTools } from "./chartTools";

/** The chart's tool state over its candle count; a new data key starts over, a new scale key reads the scale again. */
export function useChartTools(count: number, dataKey: string, scaleKey: string | null): ChartTools {
  const [tools] = useState(() => createChartTools(count, dataKey, scaleKey));
  const [, changed] = useReducer((n: number) => n + 1, 0);
  useEffect(() => tools.subscribe(changed), [tools]);
  tools.sync(count, dataKey, scaleKey);
  return tools;
}

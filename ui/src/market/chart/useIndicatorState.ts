import { useEffect, useRef, useState } from "react";
import { rejectionText } from "../../shell/ipc/transport";
import { marketApi } from "../marketApi";
import type { IndicatorRequest, IndicatorResult, LiveCandle } from "../marketTypes";
import { cleanIndicatorRequests, indicatorRequestsOf, saveIndicatorRequests } from "./chartIndicators";

export interface IndicatorState {
  requests: IndicatorRequest[];
  setRequests(list: readonly IndicatorRequest[]): void;
  indicators: IndicatorResult[];
  error: string | null;
}

/** The chart's indicator list and the core's answer for it over every candle the chart holds. */
export function useIndicatorState(
  chartKey: string | null,
  candles: readonly LiveCandle[],
  intervalSeconds: number,
  quote: string,
): IndicatorState {
  const [held, setHeld] = useState(() => ({ key: chartKey, requests: indicatorRequestsOf(chartKey) }));
  const requests = held.key === chartKey ? held.requests : indicatorRequestsOf(chartKey);
  if (held.key !== chartKey) setHeld({ key: chartKey, requests });
  const [answer, setAnswer] = useState<{ indicators: IndicatorResult[]; error: string | null }>({ indicators: [], error: null });
  const latest = useRef(0);
  const listText = JSON.stringify(requests);

  useEffect(() => {
    const call = ++latest.current;
    if (requests.length === 0 || candles.length === 0) {
      setAnswer({ indicators: [], error: null });
      return;
    }
    marketApi
      .indicators(
        candles.map((c) => c.openTime),
        candles.map((c) => c.close),
        intervalSeconds,
        quote,
        requests,
      )
      .then(
        (indicators) => {
          if (call === latest.current) setAnswer({ indicators, error: null });
        },
        (reason: unknown) => {
          if (call === latest.current) setAnswer({ indicators: [], error: rejectionText(reason) });
        },
      );
    // The list is compared by its text: an equal list read again asks nothing.
  }, [candles, intervalSeconds, quote, listText]);

  return {
    requests,
    setRequests(list) {
      const cleaned = cleanIndicatorRequests(list) ?? [];
      saveIndicatorRequests(chartKey, cleaned);
      setHeld({ key: chartKey, requests: cleaned });
    },
    ...answer,
  };
}

import { useEffect, useState } from "react";
import { rejectionText } from "../../shell/ipc/transport";
import type { ChartInterval, LiveCandle } from "../marketTypes";
import { pagerKey } from "../olderCandles";
import { loadChart } from "./chartCache";
import { cleanComparedPairs, compareStore } from "./chartPrefs";

export interface CompareLine {
  symbol: string;
  candles: LiveCandle[] | null;
  error: string | null;
}

export interface CompareState {
  symbols: string[];
  setSymbols(list: readonly string[]): void;
  lines: CompareLine[];
  comparing: boolean;
}

/** The pairs compared on a chart and their candles at the chart's interval, through the page's chart cache. */
export function useCompareState(chartKey: string | null, interval: ChartInterval, fetchedAt: number | null): CompareState {
  const [held, setHeld] = useState(() => ({ key: chartKey, symbols: compareStore.get(chartKey) }));
  const symbols = held.key === chartKey ? held.symbols : compareStore.get(chartKey);
  if (held.key !== chartKey) setHeld({ key: chartKey, symbols });
  const [candles, setCandles] = useState<Record<string, LiveCandle[]>>({});
  const [errors, setErrors] = useState<Record<string, string>>({});
  const listText = symbols.join(",");

  useEffect(() => {
    let live = true;
    for (const symbol of symbols) {
      loadChart(symbol, interval, false).then(
        (chart) => {
          if (!live) return;
          setCandles((held) => ({ ...held, [pagerKey(symbol, interval)]: chart.candles }));
          setErrors(({ [symbol]: _, ...rest }) => rest);
        },
        (reason: unknown) => {
          if (live) setErrors((held) => ({ ...held, [symbol]: rejectionText(reason) }));
        },
      );
    }
    return () => {
      live = false;
    };
  }, [listText, interval, fetchedAt]);

  return {
    symbols,
    setSymbols(list) {
      const cleaned = cleanComparedPairs(list) ?? [];
      compareStore.set(chartKey, cleaned);
      setHeld({ key: chartKey, symbols: cleaned });
    },
    lines: symbols.map((symbol) => ({
      symbol,
      candles: candles[pagerKey(symbol, interval)] ?? null,
      error: errors[symbol] ?? null,
    })),
    comparing: symbols.length > 0,
  };
}

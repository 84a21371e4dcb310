import { useEffect, useState } from "react";
import { marketApi } from "../marketApi";
import type { LiveCandle } from "../marketTypes";

/** The Heikin Ashi form of the held candles while `on`; null until it arrives for as many candles as are held, and after a failure. */
export function useHeikinAshi(on: boolean, candles: readonly LiveCandle[]): LiveCandle[] | null {
  const [answer, setAnswer] = useState<LiveCandle[] | null>(null);
  useEffect(() => {
    if (!on || candles.length === 0) return;
    let live = true;
    marketApi.heikinAshi(candles).then(
      (list) => live && setAnswer(list),
      () => live && setAnswer(null),
    );
    return () => {
      live = false;
    };
  }, [on, candles]);
  return on && answer && answer.length === candles.length ? answer : null;
}

import { useEffect, useState } from "react";
import type { MarketPair } from "../marketTypes";
import { pairsOnce } from "./chartCache";

/** The page's pair list; empty until it arrives, and after a failure until a later caller succeeds. */
export function usePairsOnce(): MarketPair[] {
  const [pairs, setPairs] = useState<MarketPair[]>([]);
  useEffect(() => {
    let live = true;
    pairsOnce().then(
      (list) => live && setPairs(list),
      () => {},
    );
    return () => {
      live = false;
    };
  }, []);
  return pairs;
}

import { useEffect, useId, useMemo, useSyncExternalStore } from "react";
import { crosshairSync } from "./crosshairSync";

export interface CrosshairSource {
  /** Puts this chart's candle time in the page's crosshair slot. */
  point(time: number | null | undefined): void;
  /** Clears the slot when this chart holds it. */
  leave(): void;
  /** The time another chart holds, or null. */
  synced: number | null;
}

/** This chart's place in the crosshair the page's charts share; removing the chart leaves it. */
export function useCrosshairSource(): CrosshairSource {
  const source = useId();
  useEffect(() => () => crosshairSync.leave(source), [source]);
  const synced = useSyncExternalStore(crosshairSync.subscribe, () => crosshairSync.syncedTime(source));
  const actions = useMemo(
    () => ({
      point(time: number | null | undefined) {
        if (typeof time === "number") crosshairSync.set({ source, time });
      },
      leave: () => crosshairSync.leave(source),
    }),
    [source],
  );
  return { ...actions, synced };
}

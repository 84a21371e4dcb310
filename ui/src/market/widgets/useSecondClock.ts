import { useEffect, useState } from "react";
import { msToNextSecond } from "../chart/countdown";

/** The current time, renewed 5 ms after each whole second while active and the page is visible. */
export function useSecondClock(active: boolean): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    if (!active) return;
    let timer: ReturnType<typeof setTimeout> | null = null;
    const stop = () => {
      if (timer !== null) clearTimeout(timer);
      timer = null;
    };
    const tick = () => {
      const t = Date.now();
      setNow(t);
      timer = setTimeout(tick, msToNextSecond(t) + 5);
    };
    const onVisibility = () => {
      stop();
      if (document.visibilityState === "visible") tick();
    };
    onVisibility();
    document.addEventListener("visibilitychange", onVisibility);
    return () => {
      stop();
      document.removeEventListener("visibilitychange", onVisibility);
    };
  }, [active]);
  return now;
}

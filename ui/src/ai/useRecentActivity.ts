import { useEffect, useState } from "react";
import type { AiActivity } from "./aiControl";

const ACTIVE_MS = 3000;

/** True for 3 s after each new activity; a newer one restarts the time. */
export function useRecentActivity(activity: AiActivity | null): boolean {
  const [active, setActive] = useState(false);
  useEffect(() => {
    if (!activity) return;
    setActive(true);
    const timer = setTimeout(() => setActive(false), ACTIVE_MS);
    return () => clearTimeout(timer);
  }, [activity]);
  return active;
}

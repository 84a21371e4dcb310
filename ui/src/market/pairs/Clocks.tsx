import { utcTimeText } from "../marketFormat";
import { useSecondClock } from "../widgets/useSecondClock";
import { nextRefreshSeconds } from "./quoteFigures";

/** "Next in {n}s" until the chart's next refresh. */
export function NextRefresh({ from, every }: { from: number; every: number }) {
  const now = useSecondClock(true);
  return <span className="status-next">Next in {nextRefreshSeconds(from, every, now)}s</span>;
}

/** The time of day in UTC, renewed every second. */
export function UtcClock() {
  const now = useSecondClock(true);
  return <span className="status-clock">{utcTimeText(now)} UTC</span>;
}

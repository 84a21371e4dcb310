import { useState } from "react";
import { nextTimedEvent } from "../market/chart/countdown";
import { TimeLeft } from "../market/widgets/TimeLeft";
import type { WorldData } from "./worldData";
import { nextEventLine } from "./worldViewText";
import "./world.css";

/** The next timed event with a countdown to it; compact, the countdown alone. Nothing when none lies ahead. */
export function NextWorldEvent({ data, compact = false }: { data: Pick<WorldData, "events">; compact?: boolean }) {
  const [now, setNow] = useState(() => Date.now());
  const next = nextTimedEvent(data.events, now);
  if (!next) return null;
  const lookAgain = () => setNow(Date.now());
  if (compact) {
    return <TimeLeft key={next.id} target={next.time} label={`Next, ${next.title}, in`} doneText="Starting now" onDone={lookAgain} />;
  }
  return (
    <p className="world-next-event">
      <span>{nextEventLine(next)}</span> <TimeLeft key={next.id} target={next.time} label="Starts in" doneText="Starting now" onDone={lookAgain} />
    </p>
  );
}

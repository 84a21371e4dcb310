import { useEffect, useRef, useState, type ReactNode } from "react";
import { countdownText, secondsLeft } from "../chart/countdown";
import { DigitCounter } from "./DigitCounter";
import { useSecondClock } from "./useSecondClock";

export interface TimeLeftProps {
  /** Unix milliseconds. */
  target: number;
  label: ReactNode;
  doneText: ReactNode;
  onDone?: () => void;
}

/** A countdown to a moment; once it has passed, the done text alone. */
export function TimeLeft({ target, label, doneText, onDone }: TimeLeftProps) {
  const [done, setDone] = useState(() => Date.now() >= target);
  const now = useSecondClock(!done);
  const told = useRef<number | null>(null);
  const doneRef = useRef(onDone);
  doneRef.current = onDone;

  useEffect(() => setDone(Date.now() >= target), [target]);
  const left = secondsLeft(target, now);
  useEffect(() => {
    if (!done && left === 0 && now >= target) setDone(true);
  }, [done, left, now, target]);
  useEffect(() => {
    if (done && told.current !== target) {
      told.current = target;
      doneRef.current?.();
    }
  }, [done, target]);

  if (done) return <span className="time-left is-done">{doneText}</span>;
  const text = countdownText(target, now);
  const name = typeof label === "string" ? `${label} ${text}` : text;
  return (
    <span className="time-left" role="timer" aria-label={name}>
      <span className="time-left-label">{label}</span> <DigitCounter text={text} />
    </span>
  );
}

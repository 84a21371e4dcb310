import { useEffect, useRef, useState } from "react";
import "./widgets.css";

type Phase = "idle" | "start" | "run" | "done";

const doneMs = 180 + 220;

/** A 2 px line along the top of its panel while work runs: it grows to 86 %, then completes and fades. */
export function LoadBar({ active }: { active: boolean }) {
  const [phase, setPhase] = useState<Phase>(active ? "start" : "idle");
  const ran = useRef(active);

  useEffect(() => {
    if (active) {
      ran.current = true;
      setPhase("start");
      let second = 0;
      const first = requestAnimationFrame(() => {
        second = requestAnimationFrame(() => setPhase("run"));
      });
      return () => {
        cancelAnimationFrame(first);
        cancelAnimationFrame(second);
      };
    }
    if (!ran.current) return;
    setPhase("done");
    const timer = setTimeout(() => setPhase("idle"), doneMs);
    return () => clearTimeout(timer);
  }, [active]);

  if (phase === "idle") return null;
  return <div className={`load-bar is-${phase}`} aria-hidden="true" />;
}

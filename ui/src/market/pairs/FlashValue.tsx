import { useEffect, useRef, useState, type ReactNode } from "react";
import "./pairsViews.css";

/** Flashes its content green when the value rises and red when it falls. */
export function FlashValue({ value, children }: { value: number | null | undefined; children: ReactNode }) {
  const held = useRef(value);
  const [flash, setFlash] = useState<{ tone: "rise" | "fall"; n: number } | null>(null);
  useEffect(() => {
    const before = held.current;
    held.current = value;
    if (typeof before !== "number" || typeof value !== "number" || before === value) return;
    setFlash((f) => ({ tone: value > before ? "rise" : "fall", n: (f?.n ?? 0) + 1 }));
  }, [value]);
  // A new key restarts the flash's animation.
  return (
    <span key={flash?.n ?? 0} className={`flash-value${flash ? ` is-${flash.tone}` : ""}`}>
      {children}
    </span>
  );
}

import { useEffect, useState } from "react";

const canPaint = () => typeof requestAnimationFrame === "function";

/**
 * Whether a frame has been painted since `key` was first shown: false on the render that brings a new key,
 * true in a task after that frame. Where nothing paints (a static render) it is true at once.
 */
export function usePaintedSince(key: string): boolean {
  const [painted, setPainted] = useState<string | null>(() => (canPaint() ? null : key));
  useEffect(() => {
    if (painted === key) return;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const frame = requestAnimationFrame(() => {
      timer = setTimeout(() => setPainted(key));
    });
    return () => {
      cancelAnimationFrame(frame);
      clearTimeout(timer);
    };
  }, [key, painted]);
  return painted === key;
}

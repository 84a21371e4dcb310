import { useLayoutEffect, useState, type RefObject } from "react";

/**
 * The least height of the terminal (its content box, `centre`) that leaves its block board `need`
 * pixels: the terminal's other rows stay as they are, and a board that needs more than the window
 * has makes the whole terminal scroll instead of each block alone. Null until measured.
 */
export function useBoardRoom(centre: RefObject<HTMLElement | null>, board: string, need: number | null): number | null {
  const [others, setOthers] = useState<number | null>(null);
  useLayoutEffect(() => {
    const el = centre.current;
    if (!el) return;
    const measure = () => {
      const part = el.querySelector<HTMLElement>(board);
      if (!part) return setOthers(null);
      const style = getComputedStyle(el);
      setOthers(el.clientHeight - parseFloat(style.paddingTop) - parseFloat(style.paddingBottom) - part.offsetHeight);
    };
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(el);
    const part = el.querySelector(board);
    if (part) observer.observe(part);
    return () => observer.disconnect();
  }, [centre, board]);
  return others === null || need === null ? null : Math.ceil(others + need);
}

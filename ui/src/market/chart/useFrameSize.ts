import { useEffect, useState, type RefObject } from "react";

export interface FrameSize {
  width: number;
  height: number;
}

/** While the side bar or a board split is dragged, sizes settle this long after the last change. */
const resizeSettleMs = 90;

const isDragResizing = () => document.body.classList.contains("is-resizing") || document.body.classList.contains("is-resizing-rows");

/** The element's size, observed; a width of 0 (hidden) keeps the last size. */
export function useFrameSize(frame: RefObject<HTMLElement | null>, initial: FrameSize = { width: 900, height: 360 }): FrameSize {
  const [size, setSize] = useState(initial);
  useEffect(() => {
    const element = frame.current;
    if (!element) return;
    let timer: ReturnType<typeof setTimeout> | null = null;
    const apply = (width: number, height: number) =>
      setSize((held) => (held.width === width && held.height === height ? held : { width, height }));
    const observer = new ResizeObserver(([entry]) => {
      const { width, height } = entry.contentRect;
      if (width === 0) return;
      if (timer !== null) clearTimeout(timer);
      timer = null;
      if (isDragResizing()) timer = setTimeout(() => apply(width, height), resizeSettleMs);
      else apply(width, height);
    });
    observer.observe(element);
    return () => {
      observer.disconnect();
      if (timer !== null) clearTimeout(timer);
    };
  }, [frame]);
  return size;
}

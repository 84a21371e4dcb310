import { useRef, type KeyboardEvent, type PointerEvent } from "react";
import type { SplitNode } from "./blockBoard";
import { dividerKey, dividerShare } from "./boardDrag";

export interface BoardDividerProps {
  split: SplitNode;
  onRatio: (ratio: number) => void;
}

const resizingClass = (split: SplitNode) => (split.direction === "column" ? "is-resizing-rows" : "is-resizing-columns");

/** The separator between a split's two parts: drag it or use the arrow keys along the split. */
export function BoardDivider({ split, onRatio }: BoardDividerProps) {
  const drag = useRef<{ id: number; start: number; size: number; origin: number; share: number } | null>(null);
  const ref = useRef<HTMLDivElement>(null);
  const row = split.direction === "row";
  const parts = () => {
    const el = ref.current;
    return { a: el?.previousElementSibling as HTMLElement | null, b: el?.nextElementSibling as HTMLElement | null, box: el?.parentElement ?? null };
  };
  const setFlex = (share: number) => {
    const { a, b } = parts();
    if (a) a.style.flex = `${share} 1 0px`;
    if (b) b.style.flex = `${1 - share} 1 0px`;
  };

  const onPointerDown = (e: PointerEvent<HTMLDivElement>) => {
    if (e.button !== 0) return;
    const { a, box } = parts();
    if (!a || !box) return;
    const rect = box.getBoundingClientRect();
    const size = row ? rect.width : rect.height;
    const origin = row ? rect.left : rect.top;
    const aSize = row ? a.getBoundingClientRect().width : a.getBoundingClientRect().height;
    const start = split.fit ? aSize / Math.max(1, size) : split.ratio;
    e.preventDefault();
    e.currentTarget.setPointerCapture(e.pointerId);
    drag.current = { id: e.pointerId, start, size, origin, share: start };
    document.body.classList.add(resizingClass(split));
  };
  const onPointerMove = (e: PointerEvent<HTMLDivElement>) => {
    const held = drag.current;
    if (!held || held.id !== e.pointerId) return;
    held.share = dividerShare((row ? e.clientX : e.clientY) - held.origin, held.size);
    setFlex(held.share);
  };
  const onPointerEnd = (e: PointerEvent<HTMLDivElement>) => {
    const held = drag.current;
    if (!held || held.id !== e.pointerId) return;
    drag.current = null;
    document.body.classList.remove(resizingClass(split));
    const { a, b } = parts();
    if (a) a.style.flex = "";
    if (b) b.style.flex = "";
    if (held.share !== held.start) onRatio(held.share);
  };
  const onKeyDown = (e: KeyboardEvent) => {
    const next = dividerKey(e.key, split.direction, split.ratio);
    if (next === null) return;
    e.preventDefault();
    onRatio(next);
  };

  return (
    <div
      ref={ref}
      className={`board-divider is-${split.direction}`}
      role="separator"
      tabIndex={0}
      aria-orientation={row ? "vertical" : "horizontal"}
      aria-valuemin={5}
      aria-valuemax={95}
      aria-valuenow={Math.min(95, Math.max(5, Math.round(split.ratio * 100)))}
      aria-label="Drag to resize the blocks on each side"
      onPointerDown={onPointerDown}
      onPointerMove={onPointerMove}
      onPointerUp={onPointerEnd}
      onPointerCancel={onPointerEnd}
      onKeyDown={onKeyDown}
    />
  );
}

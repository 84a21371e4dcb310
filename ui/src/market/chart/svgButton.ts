import type { KeyboardEvent, MouseEvent, PointerEvent } from "react";

const keep = (e: PointerEvent | MouseEvent) => e.stopPropagation();

/** The props of an SVG group that acts as a button inside a chart: a click, Enter or Space activates it, and its presses stay with it. */
export function svgButtonProps(label: string, activate: () => void) {
  return {
    role: "button",
    tabIndex: 0,
    "aria-label": label,
    onPointerDown: keep,
    onDoubleClick: keep,
    onClick(e: MouseEvent) {
      e.stopPropagation();
      activate();
    },
    onKeyDown(e: KeyboardEvent) {
      if (e.key !== "Enter" && e.key !== " ") return;
      e.preventDefault();
      e.stopPropagation();
      activate();
    },
  };
}

import type { KeyboardEvent, PointerEvent } from "react";
import { PANEL_MIN_HEIGHT, clampPanelHeight, keyedPanelHeight, maxPanelHeight } from "./panelState";

export interface PanelResizerProps {
  title: string;
  /** The docked height as shown. */
  height: number;
  /** The stage's usable height V. */
  usable: number;
  onHeight: (height: number) => void;
}

/** The docked panel's top edge: drag it, or use ArrowUp, ArrowDown, Home and End. */
export function PanelResizer({ title, height, usable, onHeight }: PanelResizerProps) {
  const apply = (next: number) => {
    const clamped = clampPanelHeight(next, usable);
    if (clamped !== height) onHeight(clamped);
  };
  const onKeyDown = (e: KeyboardEvent) => {
    const next = keyedPanelHeight(e.key, height, usable);
    if (next === null) return;
    e.preventDefault();
    apply(next);
  };
  const release = (e: PointerEvent<HTMLElement>) => {
    if (e.currentTarget.hasPointerCapture(e.pointerId)) e.currentTarget.releasePointerCapture(e.pointerId);
  };
  return (
    <div
      className="lower-panel-resizer"
      role="separator"
      tabIndex={0}
      aria-label={`${title} height`}
      aria-orientation="horizontal"
      aria-valuemin={PANEL_MIN_HEIGHT}
      aria-valuemax={maxPanelHeight(usable)}
      aria-valuenow={height}
      onKeyDown={onKeyDown}
      onPointerDown={(e) => {
        if (e.button !== 0) return;
        e.preventDefault();
        e.currentTarget.setPointerCapture(e.pointerId);
      }}
      onPointerMove={(e) => {
        if (e.currentTarget.hasPointerCapture(e.pointerId)) apply(window.innerHeight - e.clientY);
      }}
      onPointerUp={release}
      onPointerCancel={release}
    />
  );
}

import { useRef, type PointerEvent as ReactPointerEvent } from "react";
import { resizedRect, type FloatRect, type Point } from "./dockGeometry";
import { dockingStore } from "./dockingStore";
import type { PanelId } from "./dockingState";

/** The bottom-right corner handle of a floating panel. */
export function DockResizeHandle({ id }: { id: PanelId }) {
  const from = useRef<{ start: Point; rect: FloatRect } | null>(null);
  const end = (e: ReactPointerEvent<HTMLElement>, release: boolean) => {
    if (!from.current) return;
    from.current = null;
    if (release && e.currentTarget.hasPointerCapture(e.pointerId)) e.currentTarget.releasePointerCapture(e.pointerId);
    document.body.classList.remove("is-docking");
    dockingStore.settle(id);
  };
  return (
    <div
      className="dock-resize"
      aria-hidden="true"
      onPointerDown={(e) => {
        e.stopPropagation();
        const rect = dockingStore.rect(id);
        if (e.button !== 0 || !rect) return;
        from.current = { start: { x: e.clientX, y: e.clientY }, rect };
        e.currentTarget.setPointerCapture(e.pointerId);
        document.body.classList.add("is-docking");
        dockingStore.raise(id);
      }}
      onPointerMove={(e) => {
        const f = from.current;
        if (f) dockingStore.move(id, resizedRect(f.rect, e.clientX - f.start.x, e.clientY - f.start.y));
      }}
      onPointerUp={(e) => end(e, true)}
      onPointerCancel={(e) => end(e, false)}
    />
  );
}

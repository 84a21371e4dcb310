import { useEffect, useRef } from "react";
import { clampSidebarWidth } from "../shell/layout";
import type { AppStore } from "./appStore";

/** Drags the explorer column's divider: every pointer move sets the width until the pointer is released. */
export function useColumnResize(app: AppStore): () => void {
  const resizing = useRef(false);
  useEffect(() => {
    const move = (e: PointerEvent) => {
      if (!resizing.current) return;
      app.getState().updateLayout((l) => ({ ...l, sidebarWidth: clampSidebarWidth(e.clientX) }));
    };
    const up = () => {
      if (!resizing.current) return;
      resizing.current = false;
      document.body.classList.remove("is-resizing");
    };
    window.addEventListener("pointermove", move);
    window.addEventListener("pointerup", up);
    return () => {
      window.removeEventListener("pointermove", move);
      window.removeEventListener("pointerup", up);
    };
  }, [app]);
  return () => {
    resizing.current = true;
    document.body.classList.add("is-resizing");
  };
}

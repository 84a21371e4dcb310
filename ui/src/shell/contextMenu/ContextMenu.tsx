import { useEffect, useRef } from "react";
import type { Point } from "./contextMenuPosition";
import { reloadPage } from "./reloadPage";
import "./ContextMenu.css";

export interface ContextMenuProps {
  at: Point;
  onClose: () => void;
}

/** The page's own right-click menu: Back and Refresh. */
export function ContextMenu({ at, onClose }: ContextMenuProps) {
  const menu = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const outside = (e: PointerEvent) => {
      if (!menu.current?.contains(e.target as Node)) onClose();
    };
    document.addEventListener("pointerdown", outside, true);
    return () => document.removeEventListener("pointerdown", outside, true);
  }, [onClose]);

  const choose = (action: () => void) => () => {
    onClose();
    action();
  };
  return (
    <div
      ref={menu}
      role="menu"
      aria-label="Application context menu"
      className="app-context-menu"
      style={{ left: at.x, top: at.y }}
    >
      <button type="button" role="menuitem" disabled={window.history.length <= 1} onClick={choose(() => window.history.back())}>
        <span>Back</span>
        <span className="app-menu-hint">Alt+←</span>
      </button>
      <button type="button" role="menuitem" onClick={choose(reloadPage)}>
        <span>Refresh</span>
        <span className="app-menu-hint">Ctrl+R</span>
      </button>
    </div>
  );
}

import type { KeyboardEvent } from "react";
import { SIDEBAR_MAX, SIDEBAR_MIN, SIDEBAR_STEP, clampSidebarWidth } from "../shell/layout";

export interface ExplorerResizerProps {
  width: number;
  hidden: boolean;
  onStart: () => void;
  onWidth: (width: number) => void;
}

/** The divider between the explorer column and the main area. */
export function ExplorerResizer({ width, hidden, onStart, onWidth }: ExplorerResizerProps) {
  const onKey = (e: KeyboardEvent) => {
    const step = { ArrowLeft: -SIDEBAR_STEP, ArrowRight: SIDEBAR_STEP }[e.key];
    if (step === undefined) return;
    e.preventDefault();
    onWidth(clampSidebarWidth(width + step));
  };
  return (
    <div
      className="app-resizer"
      role="separator"
      tabIndex={0}
      hidden={hidden}
      aria-label="Explorer width"
      aria-orientation="vertical"
      aria-valuemin={SIDEBAR_MIN}
      aria-valuemax={SIDEBAR_MAX}
      aria-valuenow={width}
      onPointerDown={(e) => {
        if (e.button !== 0) return;
        e.preventDefault();
        onStart();
      }}
      onKeyDown={onKey}
    />
  );
}

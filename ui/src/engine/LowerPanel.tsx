import type { ReactNode } from "react";
import type { PanelState } from "../shell/layout";
import { togglePanelMaximized } from "./panelState";

export interface LowerPanelProps {
  state: PanelState;
  onChange: (next: PanelState) => void;
  children?: ReactNode;
}

/** The Engine panel's frame: header with Maximize / Restore and close. Sizing and floating come with the Engine panel's work. */
export function LowerPanel({ state, onChange, children }: LowerPanelProps) {
  return (
    <section className="lower-panel" aria-label="Engine" hidden={!state.open} style={{ height: state.height }}>
      <header className="lower-panel-header">
        <span className="lower-panel-title">Engine</span>
        <button type="button" onClick={() => onChange(togglePanelMaximized(state))}>
          {state.maximized ? "Restore" : "Maximize"}
        </button>
        <button type="button" aria-label="Close Engine" onClick={() => onChange({ ...state, open: false, maximized: false })}>
          ×
        </button>
      </header>
      <div className="lower-panel-body">{children}</div>
    </section>
  );
}

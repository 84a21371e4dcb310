import { useLayoutEffect, useRef, useSyncExternalStore, type ReactNode, type RefObject } from "react";
import { commandRegistry } from "../shell/commands/commandRegistry";
import { viewport, type FloatRect } from "../shell/docking/dockGeometry";
import { dockingStore } from "../shell/docking/dockingStore";
import { useDockPanel } from "../shell/docking/useDockPanel";
import type { PanelState } from "../shell/layout";
import { PanelResizer } from "./PanelResizer";
import { clampPanelHeight, closePanel, panelFloatSize, panelHome, toggleMaximizePanel, usableHeight } from "./panelState";
import "./LowerPanel.css";

export interface LowerPanelProps {
  state: PanelState;
  onChange: (next: PanelState) => void;
  children?: ReactNode;
}

const TITLE = "Engine";

function subscribeResize(listener: () => void): () => void {
  window.addEventListener("resize", listener);
  return () => window.removeEventListener("resize", listener);
}

/** The stage's usable height V, following the window's size. */
const useUsableHeight = () => useSyncExternalStore(subscribeResize, () => usableHeight(window.innerHeight));

/** Opening focuses the panel; closing gives focus back to where it was, when it was inside the panel. */
function useOpenFocus(open: boolean, panel: RefObject<HTMLElement | null>) {
  const wasOpen = useRef(open);
  const before = useRef<Element | null>(null);
  useLayoutEffect(() => {
    const el = panel.current;
    if (!el || open === wasOpen.current) return;
    wasOpen.current = open;
    if (open) {
      before.current = document.activeElement;
      el.focus({ preventScroll: true });
      return;
    }
    const back = before.current;
    before.current = null;
    if (el.contains(document.activeElement) && back instanceof HTMLElement && back.isConnected) back.focus();
  }, [open, panel]);
}

/** The frame of the Engine at the bottom of the stage: docked at a height, maximised, or floating. */
export function LowerPanel({ state, onChange, children }: LowerPanelProps) {
  const usable = useUsableHeight();
  const height = clampPanelHeight(state.height, usable);
  const panel = useRef<HTMLElement | null>(null);
  const dock = useDockPanel({
    id: "engine",
    grip: ".lower-panel-header",
    home: (): FloatRect => {
      const parent = panel.current?.parentElement?.getBoundingClientRect();
      return panelHome({ x: parent?.x ?? 0, y: parent?.y ?? 0, width: parent?.width ?? 0, height: parent?.height ?? 0 }, height);
    },
    floatSize: (docked) => panelFloatSize(docked, viewport()),
    enabled: !state.maximized,
  });
  const floating = dock.floating;

  useLayoutEffect(() => {
    if (state.maximized && floating) dockingStore.dock("engine");
  }, [state.maximized, floating]);
  useOpenFocus(state.open, panel);

  const style = state.maximized
    ? undefined
    : floating
      ? dock.style
      : { ...dock.style, height, flexBasis: height };
  const toEngine = () => commandRegistry.setContext("engine");
  const action = (word: string, run: () => void, text: string = word) => (
    <button type="button" className="lower-panel-action" aria-label={`${word} ${TITLE}`} onClick={run}>
      {text}
    </button>
  );

  return (
    <aside
      className={`lower-panel ${dock.className}${state.maximized ? " is-maximized" : ""}`}
      aria-label={TITLE}
      hidden={!state.open}
      tabIndex={-1}
      style={style}
      ref={(el) => {
        panel.current = el;
        dock.ref(el);
      }}
      {...dock.handlers}
      onFocusCapture={toEngine}
      onPointerDownCapture={toEngine}
    >
      {!state.maximized && !floating && (
        <PanelResizer title={TITLE} height={height} usable={usable} onHeight={(h) => onChange({ ...state, height: h })} />
      )}
      <header className="lower-panel-header">
        <span className="lower-panel-title">{TITLE}</span>
        {floating
          ? action("Dock", () => dockingStore.dock("engine"))
          : action(state.maximized ? "Restore" : "Maximize", () => onChange(toggleMaximizePanel(state)))}
        {action("Close", () => onChange(closePanel(state)), "×")}
      </header>
      <div className="lower-panel-content">{children}</div>
      {dock.resizer}
    </aside>
  );
}

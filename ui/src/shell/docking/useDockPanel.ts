import {
  createElement,
  useEffect,
  useMemo,
  useRef,
  useState,
  useSyncExternalStore,
  type CSSProperties,
  type MouseEvent as ReactMouseEvent,
  type PointerEvent as ReactPointerEvent,
  type ReactElement,
} from "react";
import { DockResizeHandle } from "./DockResizeHandle";
import { commandFloatRect, type FloatRect, type Point, type Size } from "./dockGeometry";
import { DockGesture, type DockAnimation } from "./dockGesture";
import { dockingStore } from "./dockingStore";
import type { PanelId } from "./dockingState";

export interface DockPanelOptions {
  id: PanelId;
  /** Selector of the part of the panel that can be grabbed. */
  grip: string;
  home: () => FloatRect;
  floatSize: (docked: FloatRect) => Size;
  enabled?: boolean;
}

const NO_DRAG = 'button, input, select, textarea, a, summary, [role="separator"], .dock-resize';
const ANIMATION_MS = 320;

function onGrip(target: EventTarget | null, panel: HTMLElement | null, grip: string): boolean {
  const el = target instanceof Element ? target : null;
  if (!el || !panel || !panel.contains(el)) return false;
  const gripEl = el.closest(grip);
  return gripEl !== null && panel.contains(gripEl) && el.closest(NO_DRAG) === null;
}

const toRect = (r: DOMRect): FloatRect => ({ x: r.x, y: r.y, width: r.width, height: r.height });

function joinClasses(parts: [string, boolean][]): string {
  return parts.filter(([, on]) => on).map(([name]) => name).join(" ");
}

/** Binds a panel host to the docking store: tear off, drag, resize, dock, float by command. */
export function useDockPanel(options: DockPanelOptions) {
  const { id, enabled = true } = options;
  const latest = useRef(options);
  latest.current = options;
  const element = useRef<HTMLElement | null>(null);
  const rect = useSyncExternalStore(dockingStore.subscribe, () => dockingStore.rect(id));
  const top = useSyncExternalStore(dockingStore.subscribe, () => dockingStore.isTop(id));
  const [pull, setPull] = useState<Point | null>(null);
  const [animation, setAnimation] = useState<DockAnimation>("idle");
  const floating = rect !== null;

  const gesture = useMemo(
    () =>
      new DockGesture({
        id,
        store: dockingStore,
        home: () => latest.current.home(),
        floatSize: (d) => latest.current.floatSize(d),
        showPull: setPull,
        animate: setAnimation,
      }),
    [id],
  );

  useSettledAnimation(floating, animation, setAnimation);
  useFloater(id, enabled, element, latest, setAnimation);

  const handlers = {
    onPointerDown(e: ReactPointerEvent<HTMLElement>) {
      if (e.button !== 0 || !enabled) return;
      if (!onGrip(e.target, element.current, latest.current.grip)) return;
      const panel = e.currentTarget;
      gesture.press({ x: e.clientX, y: e.clientY }, toRect(panel.getBoundingClientRect()));
      panel.setPointerCapture(e.pointerId);
      document.body.classList.add("is-docking");
    },
    onPointerMove(e: ReactPointerEvent<HTMLElement>) {
      if (gesture.active) gesture.move({ x: e.clientX, y: e.clientY });
    },
    onPointerUp: (e: ReactPointerEvent<HTMLElement>) => endGesture(e, gesture),
    onPointerCancel: (e: ReactPointerEvent<HTMLElement>) => endGesture(e, gesture),
    onDoubleClick(e: ReactMouseEvent<HTMLElement>) {
      if (dockingStore.rect(id) && onGrip(e.target, element.current, latest.current.grip)) dockingStore.dock(id);
    },
  };

  const style: CSSProperties | undefined = rect
    ? { position: "fixed", left: rect.x, top: rect.y, width: rect.width, height: rect.height }
    : pull
      ? { transform: `translate(${pull.x}px, ${pull.y}px)` }
      : undefined;

  const className = joinClasses([
    ["dock-panel", true],
    ["can-tear", enabled],
    ["is-floating", floating],
    ["is-top", floating && top],
    ["is-pulling", pull !== null],
    ["is-dragging", animation === "dragging"],
    ["is-popped", animation === "popped"],
    ["is-settled", animation === "settled"],
  ]);

  const resizer: ReactElement | null = floating ? createElement(DockResizeHandle, { id }) : null;
  const ref = (el: HTMLElement | null) => {
    element.current = el;
  };
  return { floating, className, style, handlers, ref, resizer };
}

function endGesture(e: ReactPointerEvent<HTMLElement>, gesture: DockGesture) {
  if (!gesture.active) return;
  if (e.currentTarget.hasPointerCapture(e.pointerId)) e.currentTarget.releasePointerCapture(e.pointerId);
  document.body.classList.remove("is-docking");
  gesture.release();
}

/** "popped" and "settled" run out after their animation; docking a floating panel plays "settled". */
function useSettledAnimation(floating: boolean, animation: DockAnimation, set: (a: DockAnimation) => void) {
  const wasFloating = useRef(floating);
  useEffect(() => {
    if (wasFloating.current && !floating) set("settled");
    wasFloating.current = floating;
  }, [floating, set]);
  useEffect(() => {
    if (animation !== "popped" && animation !== "settled") return;
    const timer = setTimeout(() => set("idle"), ANIMATION_MS);
    return () => clearTimeout(timer);
  }, [animation, set]);
}

/** Keeps the panel's command floater registered while it is mounted. */
function useFloater(
  id: PanelId,
  enabled: boolean,
  element: { current: HTMLElement | null },
  latest: { current: DockPanelOptions },
  setAnimation: (a: DockAnimation) => void,
) {
  useEffect(
    () =>
      dockingStore.register(id, () => {
        const el = element.current;
        if (!el || !enabled) return null;
        const d = toRect(el.getBoundingClientRect());
        if (d.width === 0 || d.height === 0) return null;
        setAnimation("popped");
        return commandFloatRect(d, latest.current.floatSize(d));
      }),
    [id, enabled, element, latest, setAnimation],
  );
}

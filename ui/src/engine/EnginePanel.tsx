import { useCallback, useEffect, useRef, useState } from "react";
import type { StrategySnapshot } from "../canvas/StrategyCanvas";
import { EngineEnvironment } from "./EngineEnvironment";
import { mergeEngineState, readEngineState } from "./engineState";

export interface EnginePanelProps {
  /** The open environment tabs. */
  environments: { id: string; label: string }[];
  activeId: string | null;
  visible: boolean;
  onMarket?: (snapshot: StrategySnapshot) => void;
}

const SAVE_SCROLL_MS = 200;
const RESTORE_SETTLE_MS = 700;
const RESTORE_LIMIT_MS = 4000;
const USER_INPUT = ["wheel", "pointerdown", "keydown", "touchstart"] as const;

/** The mounted environments: vanished tabs dropped, the active one added while the panel shows. */
function nextMounted(mounted: string[], environments: { id: string }[], activeId: string | null, visible: boolean): string[] {
  const open = new Set(environments.map((e) => e.id));
  let next = mounted.filter((id) => open.has(id));
  if (visible && activeId && open.has(activeId) && !next.includes(activeId)) next = [...next, activeId];
  return next.length === mounted.length && next.every((id, i) => id === mounted[i]) ? mounted : next;
}

/** The Engine panel's content: one kept-alive view per visited environment and its scroll position. */
export function EnginePanel({ environments, activeId, visible, onMarket }: EnginePanelProps) {
  const [mounted, setMounted] = useState<string[]>([]);
  const [ready, setReady] = useState<ReadonlySet<string>>(new Set());
  const root = useRef<HTMLDivElement>(null);
  const restoring = useRef(false);
  const active = environments.find((e) => e.id === activeId) ?? null;
  const activeKey = active?.id ?? null;

  useEffect(() => setMounted((m) => nextMounted(m, environments, activeId, visible)), [environments, activeId, visible]);
  // A closed environment starts loading again when it is reopened.
  useEffect(() => {
    setReady((r) => {
      const kept = [...r].filter((id) => mounted.includes(id));
      return kept.length === r.size ? r : new Set(kept);
    });
  }, [mounted]);
  const markReady = useCallback((id: string) => setReady((r) => (r.has(id) ? r : new Set(r).add(id))), []);
  const readyCallbacks = useRef(new Map<string, () => void>());
  const onReadyOf = (id: string) => {
    let callback = readyCallbacks.current.get(id);
    if (!callback) readyCallbacks.current.set(id, (callback = () => markReady(id)));
    return callback;
  };

  const activeReady = activeKey !== null && ready.has(activeKey);
  const scroller = () => (root.current?.closest(".lower-panel-content") as HTMLElement | null) ?? root.current?.parentElement ?? null;

  // Remember the scroll position of the active environment.
  useEffect(() => {
    const area = scroller();
    if (!area || !activeReady || activeKey === null) return;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const onScroll = () => {
      if (restoring.current) return;
      clearTimeout(timer);
      timer = setTimeout(() => mergeEngineState(activeKey, { scroll: Math.round(area.scrollTop) }), SAVE_SCROLL_MS);
    };
    area.addEventListener("scroll", onScroll, { passive: true });
    return () => {
      clearTimeout(timer);
      area.removeEventListener("scroll", onScroll);
    };
  }, [activeKey, activeReady]);

  // Bring it back when the environment shows again, until its content has settled or the user acts.
  useEffect(() => {
    const area = scroller();
    const content = root.current;
    if (!area || !content || !visible || !activeReady || activeKey === null) return;
    const target = readEngineState(activeKey).scroll ?? 0;
    restoring.current = true;
    let settle: ReturnType<typeof setTimeout> | undefined;
    const apply = () => {
      area.scrollTop = target;
    };
    const stop = () => {
      restoring.current = false;
      observer.disconnect();
      clearTimeout(settle);
      clearTimeout(limit);
      cancelAnimationFrame(frame);
      for (const type of USER_INPUT) area.removeEventListener(type, stop);
    };
    const frame = requestAnimationFrame(apply);
    const observer = new ResizeObserver(() => {
      apply();
      clearTimeout(settle);
      settle = setTimeout(stop, RESTORE_SETTLE_MS);
    });
    observer.observe(content);
    settle = setTimeout(stop, RESTORE_SETTLE_MS);
    const limit = setTimeout(stop, RESTORE_LIMIT_MS);
    for (const type of USER_INPUT) area.addEventListener(type, stop, { passive: true });
    return stop;
  }, [activeKey, activeReady, visible]);

  return (
    <div className="engine-panel" ref={root}>
      <div className="engine-modebar">
        <span className="em-mode">Historical data</span>
        <span className="em-env">{active?.label ?? "No environment selected"}</span>
        <span className="em-mode">Batch calculation</span>
      </div>
      {!active && <p className="engine-empty">Open or create a Strategy environment to download data and run its calculation network.</p>}
      {mounted.map((id) => (
        <div key={id} className="engine-environment" hidden={id !== activeKey}>
          <EngineEnvironment
            environmentId={id}
            name={environments.find((e) => e.id === id)?.label}
            visible={visible && id === activeKey}
            onMarket={onMarket}
            onReady={onReadyOf(id)}
          />
        </div>
      ))}
    </div>
  );
}

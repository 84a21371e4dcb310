import { useLayoutEffect, useRef, useState, type KeyboardEvent, type MouseEvent, type ReactNode } from "react";
import { prefersReducedMotion } from "./reducedMotion";
import { cycleTab, stripScrollTarget } from "./terminalTabs";
import "./widgets.css";

export interface TabEntry {
  id: string;
  title: string;
  detail?: string;
  aside?: ReactNode;
}

export interface TerminalTabsProps {
  label: string;
  entries: readonly TabEntry[];
  active: string;
  onShow: (id: string) => void;
  onClose: (id: string) => void;
}

const slideMs = 380;
const slideEase = "cubic-bezier(.16,1,.3,1)";
const margin = 24;

/** A strip of open tabs with keys, middle-click closing, sliding tabs and an ink bar under the active one. */
export function TerminalTabs({ label, entries, active, onShow, onClose }: TerminalTabsProps) {
  const stripRef = useRef<HTMLDivElement>(null);
  const inkRef = useRef<HTMLSpanElement>(null);
  const places = useRef(new Map<string, number>());
  const inkShown = useRef(false);
  const [overflow, setOverflow] = useState({ before: false, after: false });
  const closable = entries.length > 1;

  const tabElements = () => [...(stripRef.current?.querySelectorAll<HTMLElement>(".terminal-tab") ?? [])];

  const measureOverflow = () => {
    const strip = stripRef.current;
    if (!strip) return;
    const before = strip.scrollLeft > 1;
    const after = strip.scrollLeft + strip.clientWidth < strip.scrollWidth - 1;
    setOverflow((o) => (o.before === before && o.after === after ? o : { before, after }));
  };

  // Tabs that moved slide from their old place; the ink bar follows the active tab.
  const ids = entries.map((e) => e.id).join("\n");
  useLayoutEffect(() => {
    const reduced = prefersReducedMotion();
    const next = new Map<string, number>();
    for (const el of tabElements()) {
      const id = el.dataset.tabId ?? "";
      const left = el.offsetLeft;
      next.set(id, left);
      const before = places.current.get(id);
      if (!reduced && before !== undefined && before !== left && typeof el.animate === "function") {
        el.animate([{ transform: `translateX(${before - left}px)` }, { transform: "translateX(0)" }], { duration: slideMs, easing: slideEase });
      }
    }
    places.current = next;

    const ink = inkRef.current;
    const activeEl = tabElements().find((el) => el.dataset.tabId === active);
    if (ink) {
      if (!activeEl) {
        ink.hidden = true;
        inkShown.current = false;
      } else {
        if (!inkShown.current || reduced) ink.style.transition = "none";
        ink.hidden = false;
        ink.style.width = `${activeEl.offsetWidth}px`;
        ink.style.transform = `translateX(${activeEl.offsetLeft}px)`;
        if (!inkShown.current || reduced) {
          void ink.offsetWidth;
          ink.style.transition = "";
        }
        inkShown.current = true;
      }
    }
    measureOverflow();
  });

  useLayoutEffect(() => {
    const strip = stripRef.current;
    const els = tabElements();
    const index = els.findIndex((el) => el.dataset.tabId === active);
    if (!strip || index < 0) return;
    const spans = els.map((el) => ({ left: el.offsetLeft, right: el.offsetLeft + el.offsetWidth }));
    const to = stripScrollTarget(spans, index, strip.scrollLeft, strip.clientWidth, strip.scrollWidth, margin);
    if (Math.abs(to - strip.scrollLeft) < 0.5) return;
    strip.scrollTo({ left: to, behavior: prefersReducedMotion() ? "auto" : "smooth" });
  }, [active, ids]);

  const focusTab = (id: string) => tabElements().find((el) => el.dataset.tabId === id)?.focus();
  const onKeyDown = (e: KeyboardEvent) => {
    const focused = (document.activeElement as HTMLElement | null)?.closest<HTMLElement>(".terminal-tab")?.dataset.tabId;
    const from = focused ?? active;
    const list = entries.map((t) => t.id);
    let to: string | null = null;
    if (e.key === "ArrowRight") to = cycleTab(list, from, 1);
    else if (e.key === "ArrowLeft") to = cycleTab(list, from, -1);
    else if (e.key === "Home") to = list[0] ?? null;
    else if (e.key === "End") to = list[list.length - 1] ?? null;
    else if (e.key === "Delete" && focused && closable) {
      e.preventDefault();
      onClose(focused);
      return;
    }
    if (!to) return;
    e.preventDefault();
    onShow(to);
    focusTab(to);
  };

  const onAuxDown = (e: MouseEvent) => {
    if (e.button === 1) e.preventDefault();
  };

  return (
    <div className="terminal-tabs" data-more-before={overflow.before || undefined} data-more-after={overflow.after || undefined}>
      <div ref={stripRef} className="terminal-tabs-strip" role="tablist" aria-label={label} onKeyDown={onKeyDown} onScroll={measureOverflow}>
        {entries.map((entry) => {
          const isActive = entry.id === active;
          return (
            <div
              key={entry.id}
              data-tab-id={entry.id}
              className={`terminal-tab${isActive ? " is-active" : ""}`}
              role="tab"
              aria-selected={isActive}
              tabIndex={isActive ? 0 : -1}
              title={entry.detail ? `${entry.title} · ${entry.detail}` : entry.title}
              onClick={() => onShow(entry.id)}
              onMouseDown={onAuxDown}
              onAuxClick={(e) => {
                if (e.button !== 1) return;
                e.preventDefault();
                if (closable) onClose(entry.id);
              }}
            >
              <span className="terminal-tab-title">{entry.title}</span>
              {entry.aside != null && <span className="terminal-tab-aside">{entry.aside}</span>}
              {closable && (
                <button
                  type="button"
                  className="terminal-tab-close"
                  tabIndex={-1}
                  aria-label={`Close ${entry.title}`}
                  title={`Close ${entry.title}`}
                  onClick={(e) => {
                    e.stopPropagation();
                    onClose(entry.id);
                  }}
                >
                  ×
                </button>
              )}
            </div>
          );
        })}
        <span ref={inkRef} className="terminal-tabs-ink" aria-hidden="true" />
      </div>
    </div>
  );
}

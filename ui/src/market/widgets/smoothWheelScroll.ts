// Smooth scrolling for notched mouse wheels: a notch eases the nearest scrollable ancestor of the
// pointer toward its new place instead of jumping.
import { useEffect, type RefObject } from "react";
import { linePx } from "./optionWheel";
import { prefersReducedMotion } from "./reducedMotion";

const notchPx = 50;
const timeConstantMs = 90;
const stallMs = 32;

/** The eased position one frame of dt ms later: 1 − e^(−dt / 90 ms) of the way, landing within 0.5 px. */
export function easeScroll(position: number, target: number, dtMs: number): number {
  const next = position + (target - position) * (1 - Math.exp(-dtMs / timeConstantMs));
  return Math.abs(target - next) <= 0.5 ? target : next;
}

/** The wheel event's vertical pixels when it is a notch (a line or page delta, or 50 px and more), else null. */
export function notchPixels(e: Pick<WheelEvent, "deltaY" | "deltaMode">, pageHeight: number): number | null {
  if (e.deltaY === 0) return null;
  if (e.deltaMode === 1) return e.deltaY * linePx;
  if (e.deltaMode === 2) return e.deltaY * pageHeight;
  return Math.abs(e.deltaY) >= notchPx ? e.deltaY : null;
}

function canScroll(el: HTMLElement, direction: number): boolean {
  const style = getComputedStyle(el);
  if (!/(auto|scroll|overlay)/.test(style.overflowY)) return false;
  const room = direction > 0 ? el.scrollHeight - el.clientHeight - el.scrollTop : el.scrollTop;
  return room > 0.5;
}

function scrollerFor(target: EventTarget | null, container: HTMLElement, direction: number): HTMLElement | null {
  for (let el = target instanceof HTMLElement ? target : null; el; el = el.parentElement) {
    if (canScroll(el, direction)) return el;
    if (el === container) break;
  }
  return null;
}

interface Run {
  el: HTMLElement;
  target: number;
  /** Where this animation last put the scroller. */
  at: number;
  last: number;
  changedAt: number;
  frame: number;
}

/** Installs smooth wheel scrolling inside the container; answers the function that removes it. */
export function installSmoothWheelScroll(container: HTMLElement): () => void {
  const runs = new Map<HTMLElement, Run>();

  const stop = (run: Run) => {
    cancelAnimationFrame(run.frame);
    runs.delete(run.el);
  };

  const step = (run: Run) => (now: number) => {
    const { el } = run;
    if (Math.abs(el.scrollTop - run.at) > 2) return stop(run);
    const dt = Math.max(0, now - run.last);
    run.last = now;
    const next = easeScroll(el.scrollTop, run.target, dt);
    el.scrollTop = next;
    if (el.scrollTop !== run.at) {
      run.at = el.scrollTop;
      run.changedAt = now;
    }
    if (next === run.target || now - run.changedAt > stallMs) return stop(run);
    run.frame = requestAnimationFrame(step(run));
  };

  const onWheel = (e: WheelEvent) => {
    if (e.defaultPrevented || e.ctrlKey || e.shiftKey || prefersReducedMotion()) return;
    const direction = Math.sign(e.deltaY);
    const first = scrollerFor(e.target, container, direction);
    if (!first) return;
    const px = notchPixels(e, first.clientHeight);
    if (px === null) return;
    e.preventDefault();
    const range = first.scrollHeight - first.clientHeight;
    const running = runs.get(first);
    const from = running ? running.target : first.scrollTop;
    const target = Math.min(range, Math.max(0, from + px));
    if (running) {
      running.target = target;
      return;
    }
    const now = performance.now();
    const run: Run = { el: first, target, at: first.scrollTop, last: now, changedAt: now, frame: 0 };
    runs.set(first, run);
    run.frame = requestAnimationFrame(step(run));
  };

  container.addEventListener("wheel", onWheel, { passive: false });
  return () => {
    container.removeEventListener("wheel", onWheel);
    for (const run of [...runs.values()]) stop(run);
  };
}

/** Smooth wheel scrolling inside the element while it exists, installed again when the key changes. */
export function useSmoothWheelScroll(container: RefObject<HTMLElement | null>, key: unknown): void {
  useEffect(() => {
    const el = container.current;
    return el ? installSmoothWheelScroll(el) : undefined;
  }, [container, key]);
}

import { useEffect, useId, useLayoutEffect, useRef, useState, type KeyboardEvent, type PointerEvent } from "react";
import { createWheelEngine, dragStartPx, wheelDistance, wheelRowStyle, type WheelEngine } from "./optionWheel";
import { prefersReducedMotion } from "./reducedMotion";
import "./widgets.css";

export interface WheelChoice<T extends string> {
  value: T;
  label: string;
  detail?: string;
}

export interface OptionWheelProps<T extends string> {
  label: string;
  choices: readonly WheelChoice<T>[];
  value: T;
  onChange: (value: T) => void;
}

/** A radio group drawn as a drum that turns with the wheel, a drag or the arrow keys. */
export function OptionWheel<T extends string>({ label, choices, value, onChange }: OptionWheelProps<T>) {
  const rootRef = useRef<HTMLDivElement>(null);
  const rowRefs = useRef<(HTMLButtonElement | null)[]>([]);
  const live = useRef({ choices, value, onChange });
  live.current = { choices, value, onChange };
  const index = Math.max(0, choices.findIndex((c) => c.value === value));
  const [engine] = useState<WheelEngine>(() =>
    createWheelEngine({
      count: choices.length,
      index,
      reducedMotion: prefersReducedMotion,
      report: (row) => {
        const chosen = live.current.choices[row];
        if (chosen && chosen.value !== live.current.value) live.current.onChange(chosen.value);
      },
    }),
  );
  const frame = useRef<number | null>(null);
  const lastRounded = useRef(index);
  const pointer = useRef<{ id: number; y: number; dragging: boolean } | null>(null);
  const suppressClick = useRef(false);
  const name = useId();

  const draw = () => {
    const n = live.current.choices.length;
    const p = engine.position();
    rowRefs.current.forEach((row, k) => {
      if (!row) return;
      const s = wheelRowStyle(wheelDistance(k, p, n));
      row.style.transform = `translate(${s.x.toFixed(2)}px, ${s.y.toFixed(2)}px) rotateX(${s.rotate.toFixed(2)}deg) scale(${s.scale.toFixed(3)})`;
      row.style.opacity = s.opacity.toFixed(3);
      row.style.filter = s.blur > 0 ? `blur(${s.blur.toFixed(2)}px)` : "";
      row.style.visibility = s.visible ? "" : "hidden";
      row.style.pointerEvents = s.visible ? "" : "none";
      row.dataset.depth = String(s.depth);
    });
    const root = rootRef.current;
    if (!root) return;
    const rounded = Math.round(p);
    if (rounded !== lastRounded.current && engine.moving()) root.dataset.tick = root.dataset.tick === "a" ? "b" : "a";
    lastRounded.current = rounded;
    if (engine.moving()) root.dataset.moving = "true";
    else delete root.dataset.moving;
  };

  const run = () => {
    if (frame.current !== null) return;
    const loop = (now: number) => {
      engine.advance(now);
      draw();
      frame.current = engine.busy() ? requestAnimationFrame(loop) : null;
    };
    frame.current = requestAnimationFrame(loop);
  };

  useLayoutEffect(draw);
  useEffect(() => () => {
    if (frame.current !== null) cancelAnimationFrame(frame.current);
  }, []);

  const count = choices.length;
  const held = useRef(count);
  useEffect(() => {
    if (held.current !== count) {
      held.current = count;
      engine.reset(count, index);
      draw();
      return;
    }
    engine.follow(index);
    run();
  }, [count, index, engine]);

  // The page must not scroll under the wheel, so the listener is not passive.
  useEffect(() => {
    const root = rootRef.current;
    if (!root) return;
    const onWheel = (e: WheelEvent) => {
      e.preventDefault();
      engine.wheel(e, performance.now());
      run();
    };
    root.addEventListener("wheel", onWheel, { passive: false });
    return () => root.removeEventListener("wheel", onWheel);
  }, [engine]);

  const focusRow = (row: number) => rowRefs.current[row]?.focus();
  const onKeyDown = (e: KeyboardEvent) => {
    const now = performance.now();
    const n = choices.length;
    if (e.key === "ArrowDown" || e.key === "ArrowRight") engine.step(1, now);
    else if (e.key === "ArrowUp" || e.key === "ArrowLeft") engine.step(-1, now);
    else if (e.key === "Home") engine.goTo(0, now);
    else if (e.key === "End") engine.goTo(n - 1, now);
    else return;
    e.preventDefault();
    focusRow(engine.targetRow());
    run();
  };

  const onPointerDown = (e: PointerEvent) => {
    if (e.button !== 0) return;
    pointer.current = { id: e.pointerId, y: e.clientY, dragging: false };
  };
  const onPointerMove = (e: PointerEvent) => {
    const held = pointer.current;
    if (!held || held.id !== e.pointerId) return;
    if (!held.dragging) {
      if (Math.abs(e.clientY - held.y) < dragStartPx) return;
      held.dragging = true;
      rootRef.current?.setPointerCapture(e.pointerId);
      engine.dragStart(held.y, performance.now());
    }
    engine.dragMove(e.clientY, performance.now());
    draw();
  };
  const onPointerEnd = (e: PointerEvent) => {
    const held = pointer.current;
    if (!held || held.id !== e.pointerId) return;
    pointer.current = null;
    if (!held.dragging) return;
    suppressClick.current = true;
    engine.dragEnd(performance.now());
    run();
  };

  const pick = (row: number) => {
    if (suppressClick.current) {
      suppressClick.current = false;
      return;
    }
    engine.pick(row, performance.now());
    run();
  };

  return (
    <div
      ref={rootRef}
      className="option-wheel"
      role="radiogroup"
      aria-label={label}
      onKeyDown={onKeyDown}
      onPointerDown={onPointerDown}
      onPointerMove={onPointerMove}
      onPointerUp={onPointerEnd}
      onPointerCancel={onPointerEnd}
    >
      <div className="option-wheel-drum">
        {choices.map((choice, k) => (
          <button
            key={choice.value}
            ref={(el) => void (rowRefs.current[k] = el)}
            type="button"
            role="radio"
            name={name}
            aria-checked={k === index}
            tabIndex={k === index ? 0 : -1}
            className="option-wheel-row"
            onClick={() => pick(k)}
          >
            <span className="option-wheel-label">{choice.label}</span>
            {choice.detail && <span className="option-wheel-detail">{choice.detail}</span>}
          </button>
        ))}
      </div>
    </div>
  );
}

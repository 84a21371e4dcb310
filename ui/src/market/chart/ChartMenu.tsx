import { useEffect, useLayoutEffect, useRef, useState, type ReactNode } from "react";
import { createPortal } from "react-dom";

export interface ChartMenuProps {
  /** The button's text. */
  label: string;
  title: string;
  /** Highlights the button while the menu is closed. */
  on?: boolean;
  /** The dialog's accessible name. */
  name: string;
  content: (close: () => void) => ReactNode;
  wide?: boolean;
}

interface Place {
  top: number;
  right: number;
}

// The menu is placed in the market centre (the containing block of the charts) so it is not cut by a chart's frame.
const containerOf = (button: HTMLElement): HTMLElement => button.closest<HTMLElement>(".market-center") ?? document.body;

function placeUnder(button: HTMLElement, container: HTMLElement): Place {
  const b = button.getBoundingClientRect();
  const c = container.getBoundingClientRect();
  return { top: b.bottom - c.top + container.scrollTop + 4, right: Math.max(4, c.right - b.right) };
}

/** A tool button that opens a small dialog under it; a press outside or Escape closes it. */
export function ChartMenu({ label, title, on = false, name, content, wide = false }: ChartMenuProps) {
  const [open, setOpen] = useState(false);
  const [place, setPlace] = useState<{ container: HTMLElement; at: Place } | null>(null);
  const button = useRef<HTMLButtonElement>(null);
  const menu = useRef<HTMLDivElement>(null);
  const close = () => setOpen(false);

  useLayoutEffect(() => {
    if (!open || !button.current) return setPlace(null);
    const container = containerOf(button.current);
    setPlace({ container, at: placeUnder(button.current, container) });
  }, [open]);

  // Aligned to the button's right edge, but never out past the container's left edge.
  useLayoutEffect(() => {
    const element = menu.current;
    if (!place || !element) return;
    const room = place.container.clientWidth - element.offsetWidth - 4;
    if (place.at.right > room && room >= 4) setPlace({ ...place, at: { ...place.at, right: room } });
  }, [place]);

  useEffect(() => {
    if (!open) return;
    const outside = (e: PointerEvent) => {
      const target = e.target as Node;
      if (!button.current?.contains(target) && !menu.current?.contains(target)) setOpen(false);
    };
    const escape = (e: KeyboardEvent) => {
      if (e.key !== "Escape") return;
      e.stopPropagation();
      setOpen(false);
      if (menu.current?.contains(document.activeElement)) button.current?.focus();
    };
    document.addEventListener("pointerdown", outside, true);
    document.addEventListener("keydown", escape, true);
    return () => {
      document.removeEventListener("pointerdown", outside, true);
      document.removeEventListener("keydown", escape, true);
    };
  }, [open]);

  return (
    <>
      <button
        ref={button}
        type="button"
        className={`chart-tool${open || on ? " is-on" : ""}`}
        title={title}
        aria-haspopup="dialog"
        aria-expanded={open}
        onClick={() => setOpen((o) => !o)}
      >
        {label}
      </button>
      {open &&
        place &&
        createPortal(
          <div
            ref={menu}
            className={`chart-menu${wide ? " is-wide" : ""}`}
            role="dialog"
            aria-label={name}
            style={{ top: place.at.top, right: place.at.right }}
            onPointerDown={(e) => e.stopPropagation()}
          >
            {content(close)}
          </div>,
          place.container,
        )}
    </>
  );
}

export interface ChartMenuItemProps {
  label: string;
  hint?: string;
  on?: boolean;
  /** Given for a checkable item: whether it is the chosen one. */
  checked?: boolean;
  onClick: () => void;
}

/** One action of a chart menu, with a hint line under its label. */
export function ChartMenuItem({ label, hint, on = false, checked, onClick }: ChartMenuItemProps) {
  return (
    <button
      type="button"
      className={`chart-menu-item${on ? " is-on" : ""}`}
      aria-pressed={checked}
      onClick={onClick}
    >
      <span className="chart-menu-label">{label}</span>
      {hint && <span className="chart-menu-hint">{hint}</span>}
    </button>
  );
}

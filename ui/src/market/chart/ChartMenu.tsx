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
  /** The room under the button down to the window's bottom edge. */
  maxHeight: number;
}

/** The menu's tallest (ChartTools.css), and the least it keeps when the window leaves less room under its button (it then scrolls). */
const MAX_MENU_HEIGHT = 420;
const MIN_MENU_HEIGHT = 120;

// The menu is placed in the market centre (the containing block of the charts) so it is not cut by a chart's frame.
const containerOf = (button: HTMLElement): HTMLElement => button.closest<HTMLElement>(".market-center") ?? document.body;

function placeUnder(button: HTMLElement, container: HTMLElement): Place {
  const b = button.getBoundingClientRect();
  const c = container.getBoundingClientRect();
  const maxHeight = Math.min(MAX_MENU_HEIGHT, Math.max(MIN_MENU_HEIGHT, window.innerHeight - b.bottom - 12));
  return { top: b.bottom - c.top + container.scrollTop + 4, right: Math.max(4, c.right - b.right), maxHeight };
}

/** How far from the container's left edge the panel of the chart that holds the button begins (0 outside a panel). */
function panelLeft(button: HTMLElement, container: HTMLElement): number {
  const panel = button.closest(".block-frame, .terminal-panel");
  return panel ? panel.getBoundingClientRect().left - container.getBoundingClientRect().left : 0;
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

  // Aligned to the button's right edge, but not out past the left edge of its chart's panel (over the
  // list or the blocks beside it) when the menu fits inside it, and never past the container's left edge.
  useLayoutEffect(() => {
    const element = menu.current;
    if (!place || !element || !button.current) return;
    const width = element.offsetWidth;
    const inContainer = place.container.clientWidth - width - 4;
    const inPanel = place.container.clientWidth - panelLeft(button.current, place.container) - width;
    const room = inPanel >= 4 ? Math.min(inPanel, inContainer) : inContainer;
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
            style={{ top: place.at.top, right: place.at.right, maxHeight: place.at.maxHeight }}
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

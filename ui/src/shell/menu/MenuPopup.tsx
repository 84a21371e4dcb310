import { useEffect, useRef, type CSSProperties, type KeyboardEvent } from "react";
import type { MenuName } from "../commands/appCommand";
import { commandRegistry } from "../commands/commandRegistry";
import { menuRows } from "./menuRows";

export interface MenuPopupProps {
  menu: MenuName;
  closing: boolean;
  onChoose: (commandId: string) => void;
  onClosed: () => void;
}

const ROW_MS = 16;
const ROW_START_MS = 30;

function enabledItems(popup: HTMLElement | null): HTMLElement[] {
  return [...(popup?.querySelectorAll<HTMLElement>('[role="menuitem"]:not(:disabled)') ?? [])];
}

function moveFocus(e: KeyboardEvent<HTMLDivElement>) {
  const items = enabledItems(e.currentTarget);
  if (!items.length) return;
  const at = items.indexOf(document.activeElement as HTMLElement);
  const target = { ArrowDown: (at + 1) % items.length, ArrowUp: (at - 1 + items.length) % items.length, Home: 0, End: items.length - 1 }[
    e.key
  ];
  if (target === undefined) return;
  e.preventDefault();
  items[target].focus();
}

/** One menu's list of commands, focused on its first enabled item when it opens. */
export function MenuPopup({ menu, closing, onChoose, onClosed }: MenuPopupProps) {
  const popup = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (closing) return;
    const frame = requestAnimationFrame(() => enabledItems(popup.current)[0]?.focus());
    return () => cancelAnimationFrame(frame);
  }, [closing]);

  const delay = (stagger: number): CSSProperties => ({ animationDelay: `${ROW_MS * stagger + ROW_START_MS}ms` });
  return (
    <div
      ref={popup}
      role="menu"
      aria-label={menu}
      aria-hidden={closing || undefined}
      className={closing ? "app-menu-popup is-closing" : "app-menu-popup"}
      onKeyDown={moveFocus}
      onAnimationEnd={(e) => closing && e.target === e.currentTarget && onClosed()}
    >
      {menuRows(commandRegistry, menu).map((row) =>
        row.kind === "section" ? (
          <div key={`section-${row.stagger}-${row.text}`} className="app-menu-section" role="presentation" style={delay(row.stagger)}>
            {row.text}
          </div>
        ) : (
          <button
            key={row.command.id}
            type="button"
            role="menuitem"
            className="app-menu-item"
            disabled={!row.enabled}
            style={delay(row.stagger)}
            onClick={() => onChoose(row.command.id)}
          >
            <span className="app-menu-label">
              <span className="app-menu-check">{row.checked ? "✓" : ""}</span>
              {row.command.label}
            </span>
            <span className="app-menu-hint">{row.hint}</span>
          </button>
        ),
      )}
    </div>
  );
}

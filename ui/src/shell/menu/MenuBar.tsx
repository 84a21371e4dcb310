import { useEffect, useRef, useState, type KeyboardEvent, type ReactNode } from "react";
import { ChartIcon, EnvironmentIcon } from "../../shared/icons";
import type { MenuName } from "../commands/appCommand";
import { commandRegistry } from "../commands/commandRegistry";
import type { Workspace } from "../layout";
import { MenuPopup } from "./MenuPopup";
import { shownMenus } from "./menuRows";
import { useRegistryRevision } from "./useRegistryRevision";
import "./MenuBar.css";

export interface MenuBarProps {
  workspace: Workspace;
  onWorkspace: (workspace: Workspace) => void;
  marketModes?: ReactNode;
  indicator?: ReactNode;
}

const WORKSPACES = [
  { id: "strategy", label: "Strategy", Icon: EnvironmentIcon },
  { id: "market", label: "Market", Icon: ChartIcon },
] as const;

/** The bar across the top: the five menus of the registry and the workspace switch. */
export function MenuBar({ workspace, onWorkspace, marketModes, indicator }: MenuBarProps) {
  useRegistryRevision();
  const menus = shownMenus(commandRegistry);
  const [open, setOpen] = useState<MenuName | null>(null);
  const [closing, setClosing] = useState<MenuName | null>(null);
  const strip = useRef<HTMLDivElement>(null);

  const show = (next: MenuName | null) => {
    if (open && open !== next) setClosing(open);
    setOpen(next);
  };
  const button = (menu: MenuName) => strip.current?.querySelector<HTMLElement>(`[data-menu="${menu}"]`);

  useEffect(() => {
    if (!open) return;
    const outside = (e: PointerEvent) => {
      if (!strip.current?.contains(e.target as Node)) show(null);
    };
    document.addEventListener("pointerdown", outside, true);
    return () => document.removeEventListener("pointerdown", outside, true);
  });

  const choose = (menu: MenuName, id: string) => {
    show(null);
    button(menu)?.focus();
    commandRegistry.execute(id);
  };

  const onStripKey = (e: KeyboardEvent<HTMLDivElement>) => {
    if (e.key === "Escape" && open) {
      e.preventDefault();
      e.stopPropagation();
      const menu = open;
      show(null);
      button(menu)?.focus();
      return;
    }
    if (e.key !== "ArrowLeft" && e.key !== "ArrowRight") return;
    const from = open ?? (document.activeElement as HTMLElement | null)?.dataset.menu;
    const at = menus.indexOf(from as MenuName);
    if (at < 0) return;
    e.preventDefault();
    const next = menus[(at + (e.key === "ArrowRight" ? 1 : -1) + menus.length) % menus.length];
    if (open) show(next);
    else button(next)?.focus();
  };

  return (
    <header className="app-topbar">
      <div className="app-menubar" role="menubar" aria-label="Application menu" ref={strip} onKeyDown={onStripKey}>
        {menus.map((menu) => (
          <div key={menu} className="app-menu">
            <button
              type="button"
              className={open === menu ? "app-menu-button is-open" : "app-menu-button"}
              data-menu={menu}
              aria-haspopup="menu"
              aria-expanded={open === menu}
              onClick={() => show(open === menu ? null : menu)}
              onKeyDown={(e) => {
                if (e.key !== "ArrowDown") return;
                e.preventDefault();
                show(menu);
              }}
            >
              {menu}
            </button>
            {(open === menu || closing === menu) && (
              <MenuPopup
                key={`${menu}-${open === menu ? "open" : "closing"}`}
                menu={menu}
                closing={open !== menu}
                onChoose={(id) => choose(menu, id)}
                onClosed={() => setClosing((c) => (c === menu ? null : c))}
              />
            )}
          </div>
        ))}
      </div>
      <div className="app-workspaces" role="group" aria-label="Workspaces">
        {WORKSPACES.map(({ id, label, Icon }) => (
          <button
            key={id}
            type="button"
            className="workspace-label"
            aria-current={workspace === id ? "page" : undefined}
            onClick={() => onWorkspace(id)}
          >
            <Icon />
            <span>{label}</span>
          </button>
        ))}
        {workspace === "market" && marketModes}
      </div>
      <div className="app-topbar-end">{indicator}</div>
    </header>
  );
}

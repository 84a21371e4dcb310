import type { AppCommand, MenuName } from "../commands/appCommand";
import { MENU_ORDER } from "../commands/appCommand";
import type { CommandRegistry } from "../commands/commandRegistry";

export type MenuRow =
  | { kind: "section"; text: string; stagger: number }
  | { kind: "item"; command: AppCommand; stagger: number; checked: boolean; enabled: boolean; hint: string };

const MAX_STAGGER = 14;

/** Menus with at least one registered command, in the fixed order. */
export function shownMenus(registry: CommandRegistry): MenuName[] {
  const named = new Set(registry.list().map((c) => c.menu));
  return MENU_ORDER.filter((m) => named.has(m));
}

/** A menu's listed commands with a heading before each change of section. */
export function menuRows(registry: CommandRegistry, menu: MenuName): MenuRow[] {
  const rows: MenuRow[] = [];
  let section: string | undefined;
  let position = 0;
  for (const command of registry.list()) {
    if (command.menu !== menu || !registry.listed(command)) continue;
    if (command.section && command.section !== section) rows.push({ kind: "section", text: command.section, stagger: position });
    section = command.section;
    rows.push({
      kind: "item",
      command,
      stagger: Math.min(position, MAX_STAGGER),
      checked: command.checked?.() ?? false,
      enabled: registry.available(command),
      hint: command.shortcuts?.[0] ?? "",
    });
    position += 1;
  }
  return rows;
}

export type MenuName = "File" | "Edit" | "View" | "Tools" | "Help";
export type CommandContext = "global" | "strategy" | "market" | "explorer" | "engine";

/** One user command of the page: a menu item, a shortcut, a Welcome action. */
export interface AppCommand {
  id: string;
  label: string;
  menu: MenuName;
  section?: string;
  context: CommandContext;
  undo: "none" | "history" | "transaction";
  shortcuts?: string[];
  enabled?: () => boolean;
  visible?: () => boolean;
  checked?: () => boolean;
  run: () => void;
}

export const MENU_ORDER: readonly MenuName[] = ["File", "Edit", "View", "Tools", "Help"];

import type { AppCommand } from "../shell/commands/appCommand";

/** The market views' block-layout commands; none until a theme lays the views out in blocks. */
export function marketBlockCommands(_marketActive: () => boolean): AppCommand[] {
  return [];
}

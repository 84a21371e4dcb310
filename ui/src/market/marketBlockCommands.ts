import type { AppCommand } from "../shell/commands/appCommand";

/** The market views' block-layout commands; none until the block board and its catalog are built. */
export function marketBlockCommands(_marketActive: () => boolean): AppCommand[] {
  return [];
}

import type { AppCommand } from "../shell/commands/appCommand";

/** A global View command that does nothing, with the fields a test sets. */
export const testCommand = (id: string, over: Partial<AppCommand> = {}): AppCommand => ({
  id,
  label: id,
  menu: "View",
  context: "global",
  undo: "none",
  run: () => {},
  ...over,
});

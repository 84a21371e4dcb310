import type { AppCommand, CommandContext } from "./appCommand";
import { chordOf, type KeyPress } from "./chord";

/** Holds every command of the page, the current focus context, and runs commands by id or key. */
export class CommandRegistry {
  private readonly commands = new Map<string, AppCommand>();
  private readonly listeners = new Set<() => void>();
  private revision = 0;
  private context: CommandContext = "global";

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  getSnapshot = (): number => this.revision;

  refresh(): void {
    this.revision += 1;
    for (const listener of [...this.listeners]) listener();
  }

  list(): AppCommand[] {
    return [...this.commands.values()];
  }

  get currentContext(): CommandContext {
    return this.context;
  }

  setContext(context: CommandContext): void {
    if (context === this.context) return;
    this.context = context;
    this.refresh();
  }

  listed(command: AppCommand): boolean {
    return command.visible?.() ?? true;
  }

  available(command: AppCommand): boolean {
    const inContext = command.context === "global" || command.context === this.context;
    return inContext && this.listed(command) && (command.enabled?.() ?? true);
  }

  register(commands: AppCommand[]): () => void {
    const taken = commands.find((c, i) => this.commands.has(c.id) || commands.findIndex((d) => d.id === c.id) < i);
    if (taken) throw new Error(`Duplicate command: ${taken.id}`);
    for (const command of commands) this.commands.set(command.id, command);
    this.refresh();
    return () => {
      for (const command of commands) {
        if (this.commands.get(command.id) === command) this.commands.delete(command.id);
      }
      this.refresh();
    };
  }

  get(id: string): AppCommand | undefined {
    return this.commands.get(id);
  }

  execute(id: string): boolean {
    const command = this.commands.get(id);
    if (!command || !this.available(command)) return false;
    command.run();
    this.refresh();
    return true;
  }

  shortcut(e: KeyPress, editableTarget: boolean): boolean {
    if (editableTarget) return false;
    const chord = chordOf(e)?.toLowerCase();
    if (!chord) return false;
    const command = this.list().find(
      (c) => this.available(c) && c.shortcuts?.some((s) => s.toLowerCase() === chord),
    );
    return command ? this.execute(command.id) : false;
  }
}

/** The page's one registry, created when the script loads. */
export const commandRegistry = new CommandRegistry();

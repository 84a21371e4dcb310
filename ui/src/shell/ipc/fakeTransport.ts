import { HostMessageRouter } from "./hostMessage";
import type { Transport } from "./transport";

/** A command of the in-memory core: answers a value, or throws the rejection text. */
export type FakeCommand = (args: Record<string, unknown>) => unknown;

export interface FakeCore extends Transport {
  readonly calls: { name: string; args: unknown }[];
  handle(name: string, command: FakeCommand): void;
  emit(event: string, payload: unknown): void;
  send(channelId: number, message: unknown): void;
}

/** An in-memory core for tests: unknown commands reject as the real host does. */
export function createFakeCore(commands: Record<string, FakeCommand> = {}): FakeCore {
  const table = new Map(Object.entries(commands));
  const router = new HostMessageRouter();
  const calls: { name: string; args: unknown }[] = [];
  return {
    kind: "fake",
    router,
    calls,
    ready: () => Promise.resolve(),
    handle: (name, command) => void table.set(name, command),
    emit: (event, payload) => router.deliver({ kind: "event", event, payload }),
    send: (channel, message) => router.deliver({ kind: "channel", channel, message }),
    async call(name, args) {
      calls.push({ name, args });
      const command = table.get(name);
      if (!command) throw `Command ${name} not found`;
      // A round trip through JSON, as over a real transport.
      const wired = JSON.parse(JSON.stringify(args ?? {}));
      try {
        return JSON.parse(JSON.stringify((await command(wired)) ?? null));
      } catch (reason) {
        throw typeof reason === "string" ? reason : String(reason);
      }
    },
  };
}

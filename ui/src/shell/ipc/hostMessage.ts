// What the core pushes to the page, whatever the transport: a named event, or one message of a
// progress channel. The loopback host sends these as the data of its event stream; the window host
// hands them to the page's dispatcher function. The same JSON on both roads:
//   {"kind":"event","event":"updater://available","payload":null}
//   {"kind":"channel","channel":7,"message":{"downloaded":10,"total":100}}
export type HostMessage =
  | { kind: "event"; event: string; payload: unknown }
  | { kind: "channel"; channel: number; message: unknown };

export function parseHostMessage(value: unknown): HostMessage | null {
  if (typeof value !== "object" || value === null) return null;
  const m = value as Record<string, unknown>;
  if (m.kind === "event" && typeof m.event === "string") {
    return { kind: "event", event: m.event, payload: m.payload ?? null };
  }
  if (m.kind === "channel" && typeof m.channel === "number") {
    return { kind: "channel", channel: m.channel, message: m.message ?? null };
  }
  return null;
}

/** Routes host messages to event handlers and channels; shared by every transport. */
export class HostMessageRouter {
  private readonly handlers = new Map<string, Set<(payload: unknown) => void>>();
  private readonly channels = new Map<number, (message: unknown) => void>();

  on(event: string, handler: (payload: unknown) => void): () => void {
    let set = this.handlers.get(event);
    if (!set) this.handlers.set(event, (set = new Set()));
    set.add(handler);
    return () => set.delete(handler);
  }

  attachChannel(id: number, onMessage: (message: unknown) => void): () => void {
    this.channels.set(id, onMessage);
    return () => this.channels.delete(id);
  }

  deliver(message: HostMessage): void {
    if (message.kind === "event") {
      for (const handler of [...(this.handlers.get(message.event) ?? [])]) handler(message.payload);
    } else {
      this.channels.get(message.channel)?.(message.message);
    }
  }
}

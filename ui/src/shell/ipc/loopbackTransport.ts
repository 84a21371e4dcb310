import { HostMessageRouter, parseHostMessage } from "./hostMessage";
import type { Transport } from "./transport";

export const TOKEN_HEADER = "X-Velmar-Token";

type Fetch = (input: string, init: RequestInit) => Promise<Response>;
type EventSourceFactory = (url: string) => EventSource;

export interface LoopbackOptions {
  origin: string;
  token: string;
  fetch?: Fetch;
  eventSource?: EventSourceFactory;
}

/** The test and development host: POST /ipc/<command>, and one event stream for events and channels. */
export function createLoopbackTransport(options: LoopbackOptions): Transport {
  const doFetch: Fetch = options.fetch ?? ((input, init) => fetch(input, init));
  const openStream: EventSourceFactory = options.eventSource ?? ((url) => new EventSource(url));
  const router = new HostMessageRouter();
  let opened: Promise<void> | null = null;

  function ready(): Promise<void> {
    opened ??= new Promise((resolve) => {
      const url = `${options.origin}/ipc/events?token=${encodeURIComponent(options.token)}`;
      const stream = openStream(url);
      stream.onopen = () => resolve();
      stream.onmessage = (e: MessageEvent<string>) => {
        const parsed = parseHostMessage(safeParse(e.data));
        if (parsed) router.deliver(parsed);
      };
    });
    return opened;
  }

  async function call(name: string, args: unknown): Promise<unknown> {
    const response = await doFetch(`${options.origin}/ipc/${encodeURIComponent(name)}`, {
      method: "POST",
      headers: { "Content-Type": "application/json", [TOKEN_HEADER]: options.token },
      body: JSON.stringify(args ?? {}),
    });
    const text = await response.text();
    const value = safeParse(text);
    if (response.ok) return value;
    throw typeof value === "string" ? value : `The core answered HTTP ${response.status}.`;
  }

  return { kind: "loopback", router, ready, call };
}

function safeParse(text: string): unknown {
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
}

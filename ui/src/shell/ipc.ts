// The page's one way to the core: commands by name with JSON arguments, events by name, and
// progress channels. The transport is chosen once, at first use:
//   the window's script message handler, when the page runs in the window;
//   the loopback host, when the page was loaded from http://127.0.0.1:PORT/?token=TOKEN;
//   otherwise whatever a test installed with setTransport.
import { createLoopbackTransport } from "./ipc/loopbackTransport";
import { rejectionText, type Transport } from "./ipc/transport";
import { createWebkitTransport, webkitHandler } from "./ipc/webkitTransport";

let current: Transport | null = null;

export function chooseTransport(win: Window): Transport | null {
  const handler = webkitHandler(win);
  if (handler) return createWebkitTransport(win, handler);
  const token = new URL(win.location.href).searchParams.get("token");
  if (token) return createLoopbackTransport({ origin: win.location.origin, token });
  return null;
}

/** Installs the transport; tests pass an in-memory core. */
export function setTransport(transport: Transport | null): void {
  current = transport;
}

function transport(): Transport {
  current ??= typeof window === "undefined" ? null : chooseTransport(window);
  if (!current) throw "VELMAR cannot reach its core from this page.";
  return current;
}

/** Calls a command; resolves with its JSON answer, rejects with its text. */
export async function invoke<T = unknown>(name: string, args: Record<string, unknown> = {}): Promise<T> {
  const t = transport();
  if (Object.values(args).some((v) => v instanceof Channel)) await t.ready();
  try {
    return (await t.call(name, args)) as T;
  } catch (reason) {
    throw rejectionText(reason);
  }
}

/** Listens for an event; resolves, once events can arrive, with the function that stops listening. */
export async function listen<T = unknown>(event: string, handler: (payload: T) => void): Promise<() => void> {
  const t = transport();
  const off = t.router.on(event, handler as (payload: unknown) => void);
  await t.ready();
  return off;
}

let nextChannelId = 1;

/** A progress channel: passed as a command argument, its messages arrive in the order sent. */
export class Channel<T = unknown> {
  readonly id = nextChannelId++;
  onmessage: (message: T) => void;
  private readonly detach: () => void;

  constructor(onmessage: (message: T) => void = () => {}) {
    this.onmessage = onmessage;
    this.detach = transport().router.attachChannel(this.id, (m) => this.onmessage(m as T));
  }

  close(): void {
    this.detach();
  }

  /** The wire form the dispatcher decodes: {"channel": id}. */
  toJSON(): { channel: number } {
    return { channel: this.id };
  }
}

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
    const value = safeParse(await bodyText(response));
    if (response.ok) return value;
    throw typeof value === "string" ? value : `The core answered HTTP ${response.status}.`;
  }

  return { kind: "loopback", router, ready, call };
}

// Text decoding costs several times more per byte on a piece of megabytes than on one of 64 KiB.
const DECODE_PIECE = 64 * 1024;
// A byte stream is read into this one buffer again and again rather than into fresh chunks.
const READ_BUFFER = 1024 * 1024;

type ByteSource = () => Promise<Uint8Array | null>;

/** The body's bytes piece by piece, then null; a byte stream reuses one buffer, so each piece is read before the next. */
function byteSource(body: ReadableStream<Uint8Array>): ByteSource {
  let byob: ReadableStreamBYOBReader | null = null;
  try {
    byob = body.getReader({ mode: "byob" });
  } catch {
    // Not a byte stream: its own chunks, below.
  }
  if (byob) {
    const reader = byob;
    let buffer: ArrayBufferLike = new ArrayBuffer(READ_BUFFER);
    return async () => {
      const { done, value } = await reader.read(new Uint8Array(buffer));
      if (done || !value) return null;
      buffer = value.buffer;
      return value;
    };
  }
  const reader = body.getReader();
  return async () => {
    const { done, value } = await reader.read();
    return done ? null : value;
  };
}

/**
 * The body as UTF-8 text, as `response.text()` reads it, but decoded in small pieces as it arrives:
 * the page's thread then keeps up with the connection, and no pass over the whole body is left.
 */
async function bodyText(response: Response): Promise<string> {
  if (!response.body) return response.text();
  const next = byteSource(response.body);
  const decoder = new TextDecoder();
  const parts: string[] = [];
  for (let bytes = await next(); bytes; bytes = await next()) {
    for (let at = 0; at < bytes.length; at += DECODE_PIECE) {
      parts.push(decoder.decode(bytes.subarray(at, at + DECODE_PIECE), { stream: true }));
    }
  }
  parts.push(decoder.decode());
  return parts.join("");
}

function safeParse(text: string): unknown {
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
}

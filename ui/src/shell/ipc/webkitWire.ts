// The wire form of the window host (a script message handler with reply). Kept in this one module so
// the native side can match it:
//   page -> host: postMessage(text), text = JSON {"command": name, "args": {...}}
//   host -> page: the reply is text, JSON {"ok": true, "value": v} or {"ok": false, "error": "text"}
//   host -> page, pushed: window.__velmarHost(message), message = a HostMessage object (hostMessage.ts)
export const WEBKIT_HANDLER = "velmar";
export const WEBKIT_DISPATCHER = "__velmarHost";

export function encodeCall(name: string, args: unknown): string {
  return JSON.stringify({ command: name, args });
}

export type Reply = { ok: true; value: unknown } | { ok: false; error: string };

export function decodeReply(text: unknown): Reply {
  const raw = typeof text === "string" ? JSON.parse(text) : text;
  if (raw && typeof raw === "object" && "ok" in raw) {
    if (raw.ok === true) return { ok: true, value: raw.value ?? null };
    if (typeof raw.error === "string") return { ok: false, error: raw.error };
  }
  throw new Error("The window host sent a reply VELMAR cannot read.");
}

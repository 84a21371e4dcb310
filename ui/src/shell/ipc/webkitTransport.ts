import { HostMessageRouter, parseHostMessage } from "./hostMessage";
import type { Transport } from "./transport";
import { WEBKIT_DISPATCHER, WEBKIT_HANDLER, decodeReply, encodeCall } from "./webkitWire";

interface MessageHandler {
  postMessage(message: string): Promise<unknown>;
}

export function webkitHandler(win: Window): MessageHandler | null {
  const handlers = (win as unknown as { webkit?: { messageHandlers?: Record<string, MessageHandler> } })
    .webkit?.messageHandlers;
  return handlers?.[WEBKIT_HANDLER] ?? null;
}

export function createWebkitTransport(win: Window, handler: MessageHandler): Transport {
  const router = new HostMessageRouter();
  (win as unknown as Record<string, unknown>)[WEBKIT_DISPATCHER] = (message: unknown) => {
    const parsed = parseHostMessage(message);
    if (parsed) router.deliver(parsed);
  };
  return {
    kind: "webkit",
    router,
    ready: () => Promise.resolve(),
    async call(name, args) {
      const reply = decodeReply(await handler.postMessage(encodeCall(name, args)));
      if (!reply.ok) throw reply.error;
      return reply.value;
    },
  };
}

import type { HostMessageRouter } from "./hostMessage";

/** One way of reaching the core. `call` rejects with the core's rejection text. */
export interface Transport {
  readonly kind: "webkit" | "loopback" | "fake";
  call(name: string, args: unknown): Promise<unknown>;
  /** Resolves once host messages can arrive, so events sent after it are not missed. */
  ready(): Promise<void>;
  readonly router: HostMessageRouter;
}

/** Turns whatever a transport failed with into the text the page shows. */
export function rejectionText(reason: unknown): string {
  if (typeof reason === "string") return reason;
  if (reason instanceof Error) return reason.message;
  return JSON.stringify(reason) ?? String(reason);
}

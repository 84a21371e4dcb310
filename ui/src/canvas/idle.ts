// Work for the moments a page is idle: requestIdleCallback where the web view has it, else (the
// Linux window's WebKit has none) a timer that hands out a short slice.
//   const handle = requestIdle((deadline) => { while (deadline.timeRemaining() > 2) ... });
//   cancelIdle(handle);

/** How long a timer's turn lasts where the web view has no idle callbacks. */
export const IDLE_SLICE_MS = 8;
const IDLE_DELAY_MS = 50;

const hasIdleCallbacks = () => typeof globalThis.requestIdleCallback === "function";

export function requestIdle(callback: IdleRequestCallback): number {
  if (hasIdleCallbacks()) return globalThis.requestIdleCallback(callback);
  return Number(
    setTimeout(() => {
      const end = performance.now() + IDLE_SLICE_MS;
      callback({ didTimeout: false, timeRemaining: () => Math.max(0, end - performance.now()) });
    }, IDLE_DELAY_MS),
  );
}

export function cancelIdle(handle: number): void {
  if (hasIdleCallbacks()) globalThis.cancelIdleCallback(handle);
  else clearTimeout(handle);
}

import { afterEach, describe, expect, it, vi } from "vitest";
import { cancelIdle, IDLE_SLICE_MS, requestIdle } from "./idle";

describe("idle work without idle callbacks", () => {
  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
  });

  it("runs on a timer with a slice of time, and can be cancelled", () => {
    vi.stubGlobal("requestIdleCallback", undefined);
    vi.stubGlobal("cancelIdleCallback", undefined);
    vi.useFakeTimers();
    const remaining: number[] = [];
    requestIdle((deadline) => remaining.push(deadline.timeRemaining()));
    const cancelled = requestIdle(() => remaining.push(-1));
    cancelIdle(cancelled);
    vi.advanceTimersByTime(1000);
    expect(remaining).toHaveLength(1);
    expect(remaining[0]).toBeGreaterThan(0);
    expect(remaining[0]).toBeLessThanOrEqual(IDLE_SLICE_MS);
  });

  it("uses the page's idle callbacks where it has them", () => {
    const request = vi.fn(() => 7);
    const cancel = vi.fn();
    vi.stubGlobal("requestIdleCallback", request);
    vi.stubGlobal("cancelIdleCallback", cancel);
    expect(requestIdle(() => {})).toBe(7);
    cancelIdle(7);
    expect(cancel).toHaveBeenCalledWith(7);
  });
});

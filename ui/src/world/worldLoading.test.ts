import { describe, expect, it } from "vitest";
import { worldDataOf } from "./testing/worldFixtures";
import type { WorldData } from "./worldData";
import { createWorldDataLoader } from "./worldDataModel";
import { createWorldLoading } from "./worldLoading";

const MINUTE = 60_000;
const T = Date.UTC(2024, 2, 1, 12);

/** A core whose `world_data` answers are given one at a time, and a clock the test moves. */
function setup() {
  const calls: boolean[] = [];
  const pending: { resolve: (d: WorldData) => void; reject: (text: string) => void }[] = [];
  const loader = createWorldDataLoader(
    (refresh) =>
      new Promise<WorldData>((resolve, reject) => {
        calls.push(refresh);
        pending.push({ resolve, reject });
      }),
  );
  const clock = { now: T };
  const settle = async (answer: WorldData | string) => {
    const next = pending.shift()!;
    if (typeof answer === "string") next.reject(answer);
    else next.resolve(answer);
    await new Promise((r) => setTimeout(r, 0));
  };
  /** A loader that already keeps the answer. */
  const keep = async (answer: WorldData) => {
    const held = loader.load();
    await settle(answer);
    await held;
    calls.length = 0;
  };
  return { loader, calls, clock, settle, keep, loading: () => createWorldLoading(loader, () => clock.now) };
}

describe("when the workspace loads", () => {
  it("costs nothing at mount for a fresh kept copy, and refreshes it once the timer finds it stale", async () => {
    const { calls, clock, keep, loading: make } = setup();
    await keep(worldDataOf({ fetchedAt: T - 59 * MINUTE }));
    const loading = make();
    loading.mount();
    expect(calls).toEqual([]);
    clock.now = T + 5 * MINUTE;
    loading.check();
    expect(calls).toEqual([true]);
  });

  it("refreshes a stale kept copy at mount", async () => {
    const { calls, keep, loading: make } = setup();
    await keep(worldDataOf({ fetchedAt: T - 61 * MINUTE }));
    make().mount();
    expect(calls).toEqual([true]);
  });

  it("asks with refresh false when nothing is kept, and drops a load asked for meanwhile", async () => {
    const { calls, settle, loading: make } = setup();
    const loading = make();
    loading.mount();
    loading.mount();
    void loading.load(true);
    expect(calls).toEqual([false]);
    expect(loading.get().busy).toBe(true);
    await settle(worldDataOf({ fetchedAt: T }));
    expect(loading.get()).toMatchObject({ busy: false, loadError: null, data: { fetchedAt: T } });
  });

  it("shows a failed first load's text, and Retry asks with refresh false", async () => {
    const { calls, settle, loading: make } = setup();
    const loading = make();
    loading.mount();
    await settle("World data could not be downloaded from data.example: HTTP 500");
    expect(loading.get()).toMatchObject({ data: null, loadError: "World data could not be downloaded from data.example: HTTP 500", updateError: null });
    void loading.load(false);
    expect(loading.get().loadError).toBeNull();
    await settle(worldDataOf({ fetchedAt: T }));
    expect(calls).toEqual([false, false]);
    expect(loading.get().data?.fetchedAt).toBe(T);
  });

  it("keeps the copy through a failed refresh, stops refreshing it by itself, and lets the timer try again", async () => {
    const { calls, clock, settle, keep, loading: make } = setup();
    await keep(worldDataOf({ fetchedAt: T - 2 * 60 * MINUTE }));
    const loading = make();
    loading.mount();
    await settle("World data could not be downloaded from data.example: timed out");
    expect(loading.get()).toMatchObject({ data: { fetchedAt: T - 120 * MINUTE }, updateError: "World data could not be downloaded from data.example: timed out", loadError: null });
    loading.mount();
    expect(calls).toEqual([true]);
    clock.now = T + 5 * MINUTE;
    loading.check();
    expect(calls).toEqual([true, true]);
    await settle(worldDataOf({ fetchedAt: T + 5 * MINUTE }));
    expect(loading.get().updateError).toBeNull();
  });

  it("does not ask again for a stale answer the core gives back unchanged", async () => {
    const { calls, settle, keep, loading: make } = setup();
    const stale = worldDataOf({ fetchedAt: T - 2 * 60 * MINUTE });
    await keep(stale);
    const loading = make();
    loading.mount();
    await settle({ ...stale });
    expect(calls).toEqual([true]);
  });
});

describe("the wait for the next check", () => {
  it("stands while nextCheckAt is later than the clock, which the last success or the end of the wait sets", async () => {
    const { clock, settle, loading: make } = setup();
    const loading = make();
    loading.mount();
    await settle(worldDataOf({ fetchedAt: T, nextCheckAt: T + 5 * MINUTE }));
    expect(loading.waitUntil()).toBe(T + 5 * MINUTE);
    clock.now = T + 5 * MINUTE + 50;
    expect(loading.waitUntil()).toBe(T + 5 * MINUTE);
    loading.renewClock();
    expect(loading.waitUntil()).toBeNull();
  });
});

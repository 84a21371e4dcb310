import { describe, expect, it, vi } from "vitest";
import { clampFloatRect, snapStrength, type FloatRect } from "./dockGeometry";
import { DockGesture, type GestureHost } from "./dockGesture";
import { DockingStore, type DockingEnvironment } from "./dockingStore";
import { parseDockingState } from "./dockingState";

const view = { width: 1100, height: 720 };

function setup(stored: string | null = null) {
  const env: DockingEnvironment & { writes: string[] } = {
    writes: [],
    read: () => stored,
    write(text) {
      this.writes.push(text);
    },
    view: () => view,
    onResize: () => {},
  };
  const store = new DockingStore(env);
  const docked: FloatRect = { x: 0, y: 30, width: 260, height: 690 };
  const host: GestureHost = {
    id: "explorer",
    store,
    home: () => docked,
    floatSize: (d) => ({ width: d.width, height: Math.min(d.height, 432) }),
    showPull: vi.fn(),
    animate: vi.fn(),
  };
  return { env, store, host, docked, gesture: new DockGesture(host) };
}

describe("clampFloatRect", () => {
  it.each([
    [{ x: -5000, y: 100, width: 300, height: 200 }, { x: -204, y: 100, width: 300, height: 200 }],
    [{ x: 5000, y: 0, width: 300, height: 200 }, { x: 1004, y: 30, width: 300, height: 200 }],
    [{ x: 10, y: 9000, width: 50, height: 50 }, { x: 10, y: 680, width: 200, height: 120 }],
    [{ x: 10.4, y: 40.6, width: 5000, height: 5000 }, { x: 10, y: 41, width: 1100, height: 690 }],
  ])("%j becomes %j", (rect, expected) => {
    expect(clampFloatRect(rect, view)).toEqual(expected);
  });
});

describe("snapStrength", () => {
  const home = { x: 0, y: 0, width: 100, height: 100 };
  it.each([
    [{ x: 50, y: 50 }, 1],
    [{ x: 220, y: 50 }, 0],
    [{ x: 160, y: 50 }, 0.5],
  ])("at %j is %d", (p, s) => expect(snapStrength(p, home)).toBeCloseTo(s, 10));
  it("reaches the dock strength about 64 px away", () => {
    expect(snapStrength({ x: 163, y: 50 }, home)).toBeGreaterThanOrEqual(0.45);
    expect(snapStrength({ x: 166, y: 50 }, home)).toBeLessThan(0.45);
  });
});

describe("pulling a docked panel", () => {
  it("follows at 22 % and springs back below 64 px, saving nothing", () => {
    const { gesture, host, store, env } = setup();
    gesture.press({ x: 100, y: 40 }, host.home());
    gesture.move({ x: 163, y: 40 });
    expect(host.showPull).toHaveBeenLastCalledWith({ x: 0.22 * 63, y: 0 });
    gesture.release();
    expect(host.showPull).toHaveBeenLastCalledWith(null);
    expect(store.rect("explorer")).toBeNull();
    expect(env.writes).toEqual([]);
  });

  it("tears off at 64 px, at its float size, grabbed at most 20 px below its top, on top", () => {
    const { gesture, host, store } = setup();
    gesture.press({ x: 100, y: 80 }, host.home());
    gesture.move({ x: 164, y: 80 });
    expect(store.rect("explorer")).toEqual({ x: 64, y: 60, width: 260, height: 432 });
    expect(store.isTop("explorer")).toBe(true);
    expect(host.animate).toHaveBeenLastCalledWith("popped");
  });

  it("stays floating when dropped near home before one excursion past the snap radius", () => {
    const { gesture, host, store } = setup();
    gesture.press({ x: 100, y: 80 }, host.home());
    gesture.move({ x: 100, y: 150 });
    gesture.move({ x: 120, y: 150 });
    gesture.release();
    expect(store.rect("explorer")).not.toBeNull();
    expect(store.getZone()).toBeNull();
  });

  it("docks when dropped near home after an excursion", () => {
    const { gesture, host, store, env } = setup();
    gesture.press({ x: 100, y: 80 }, host.home());
    gesture.move({ x: 100, y: 150 });
    gesture.move({ x: 500, y: 150 });
    gesture.move({ x: 300, y: 150 });
    expect(store.getZone()?.strength).toBeGreaterThan(0.45);
    gesture.release();
    expect(store.rect("explorer")).toBeNull();
    expect(parseDockingState(env.writes.at(-1)!)).toEqual({});
  });
});

describe("dragging a floating panel", () => {
  const floating = JSON.stringify({ formatVersion: 1, floating: { explorer: { x: 400, y: 200, width: 300, height: 300 } } });

  it("docks on release inside its home rectangle without an excursion", () => {
    const { gesture, store } = setup(floating);
    gesture.press({ x: 450, y: 210 }, store.rect("explorer")!);
    gesture.move({ x: 100, y: 300 });
    gesture.release();
    expect(store.rect("explorer")).toBeNull();
  });

  it("a press and release without movement keeps it floating and saves", () => {
    const { gesture, store, env } = setup(floating);
    gesture.press({ x: 450, y: 210 }, store.rect("explorer")!);
    gesture.release();
    expect(store.rect("explorer")).toEqual({ x: 400, y: 200, width: 300, height: 300 });
    expect(parseDockingState(env.writes.at(-1)!)).toEqual({ explorer: { x: 400, y: 200, width: 300, height: 300 } });
  });
});

describe("DockingStore", () => {
  it.each([
    ['{"formatVersion":2,"floating":{"explorer":{"x":1,"y":40,"width":300,"height":300}}}', {}],
    ['{"formatVersion":1,"floating":{"explorer":{"x":1,"y":40,"width":0,"height":300}}}', {}],
    ['{"formatVersion":1,"floating":{"engine":{"x":"1","y":40,"width":300,"height":300}}}', {}],
    ["not json", {}],
    [
      '{"formatVersion":1,"floating":{"other":{"x":1,"y":1,"width":1,"height":1},"engine":{"x":-5000,"y":0,"width":300,"height":300,"z":1}}}',
      { engine: { x: -204, y: 30, width: 300, height: 300 } },
    ],
  ])("loads %s as %j", (text, expected) => {
    const { store } = setup(text);
    expect({ engine: store.rect("engine"), explorer: store.rect("explorer") }).toEqual({
      engine: null,
      explorer: null,
      ...expected,
    });
  });

  it("toggles through the registered floater and docks a floating panel", () => {
    const { store, env } = setup();
    expect(store.canToggle("engine")).toBe(false);
    expect(store.toggle("engine")).toBe(false);
    const off = store.register("engine", () => ({ x: 10, y: 10, width: 600, height: 300 }));
    expect(store.toggle("engine")).toBe(true);
    expect(store.rect("engine")).toEqual({ x: 10, y: 30, width: 600, height: 300 });
    expect(env.writes).toHaveLength(1);
    off();
    expect(store.canToggle("engine")).toBe(true);
    expect(store.toggle("engine")).toBe(true);
    expect(store.rect("engine")).toBeNull();
  });

  it("a removed registration leaves a newer floater in place", () => {
    const { store } = setup();
    const offOld = store.register("properties", () => null);
    store.register("properties", () => ({ x: 50, y: 50, width: 300, height: 300 }));
    offOld();
    expect(store.toggle("properties")).toBe(true);
  });
});

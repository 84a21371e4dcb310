import { describe, expect, it } from "vitest";
import { createWheelEngine, nearestPosition, wheelDistance, wheelRowStyle } from "./optionWheel";

function wheel(count: number, index: number) {
  const reports: number[] = [];
  const engine = createWheelEngine({ count, index, report: (row) => reports.push(row) });
  let now = 0;
  const run = (ms: number) => {
    for (const end = now + ms; now < end; ) {
      now = Math.min(end, now + 16);
      engine.advance(now);
    }
  };
  return { engine, reports, run, at: () => now };
}

describe("option wheel positions", () => {
  it.each([
    [0, 6, 7, 1],
    [6, 0, 7, -1],
    [3, 0, 7, 3],
    [4, 0, 7, -3],
    [2, 0, 4, 2],
  ])("row %d from position %d of %d rows is %d away", (k, p, n, d) => {
    expect(wheelDistance(k, p, n)).toBe(d);
  });

  it("turns forward to the first row from the last of seven", () => {
    expect(nearestPosition(0, 6, 7)).toBe(7);
    const { engine, reports, run } = wheel(7, 6);
    engine.step(1, 0);
    expect(reports).toEqual([0]);
    let lowest = Infinity;
    for (let i = 0; i < 60; i++) {
      run(16);
      lowest = Math.min(lowest, engine.position());
    }
    expect(lowest).toBeGreaterThanOrEqual(6);
    expect(engine.position()).toBe(7);
  });

  it("draws rows by their distance", () => {
    expect(wheelRowStyle(0)).toMatchObject({ x: 0, y: 0, scale: 1, opacity: 1, blur: 0, visible: true, depth: 0 });
    const two = wheelRowStyle(2);
    expect(two.rotate).toBe(-32);
    expect(two.opacity).toBeCloseTo(0.44, 9);
    expect(two.blur).toBeCloseTo(0.6, 9);
    expect(two.scale).toBeCloseTo(0.82, 9);
    expect(wheelRowStyle(2.5).visible).toBe(false);
    expect(wheelRowStyle(-6)).toMatchObject({ rotate: 80, scale: 0.7, opacity: 0, depth: 3 });
  });
});

describe("option wheel input", () => {
  it("moves one row per single notch and reports 280 ms after it settles", () => {
    const { engine, reports, run, at } = wheel(12, 0);
    engine.notch(1, 0);
    let settled = -1;
    for (let i = 0; i < 200 && settled < 0; i++) {
      run(16);
      if (!engine.moving()) settled = at();
    }
    expect(engine.position()).toBe(1);
    expect(reports).toEqual([]);
    run(270);
    expect(reports).toEqual([]);
    run(20);
    expect(reports).toEqual([1]);
  });

  it("spins on three quick notches and comes to rest on a whole row further on", () => {
    const { engine, reports, run } = wheel(40, 0);
    engine.notch(1, 0);
    run(60);
    engine.notch(1, 60);
    run(60);
    engine.notch(1, 120);
    run(3000);
    expect(engine.moving()).toBe(false);
    expect(Number.isInteger(engine.position())).toBe(true);
    expect(engine.position()).toBeGreaterThan(3);
    expect(reports).toEqual([engine.position() % 40]);
  });

  it("smooth deltas move the target at once and snap to a row 140 ms after the last one", () => {
    const { engine, reports, run } = wheel(10, 0);
    engine.wheel({ deltaY: 30, deltaMode: 0 }, 0);
    engine.wheel({ deltaY: 30, deltaMode: 0 }, 10);
    run(1000);
    expect(engine.position()).toBe(2);
    expect(reports).toEqual([2]);
  });

  it("a released fling spins, a slow release settles on the nearest row", () => {
    const fling = wheel(30, 0);
    fling.engine.dragStart(100, 0);
    fling.engine.dragMove(78, 16);
    fling.engine.dragMove(56, 32);
    fling.engine.dragEnd(40);
    fling.run(3000);
    expect(fling.engine.position()).toBeGreaterThan(2);

    const slow = wheel(30, 0);
    slow.engine.dragStart(100, 0);
    slow.engine.dragMove(70, 16);
    slow.engine.dragEnd(200);
    slow.run(2000);
    expect(slow.engine.position()).toBe(1);
    expect(slow.reports).toEqual([1]);
  });

  it("follows an outside value without reporting, and lands at once with reduced motion", () => {
    const { engine, reports, run } = wheel(5, 0);
    engine.follow(3);
    run(1000);
    expect(engine.position()).toBe(-2);
    expect(reports).toEqual([]);

    const still: number[] = [];
    const reduced = createWheelEngine({ count: 5, index: 0, report: (r) => still.push(r), reducedMotion: () => true });
    reduced.step(1, 0);
    expect(reduced.position()).toBe(1);
  });
});

import { describe, expect, it } from "vitest";
import { easeScroll, notchPixels } from "./smoothWheelScroll";

describe("smooth wheel scrolling", () => {
  it.each([
    [{ deltaY: 3, deltaMode: 1 }, 120],
    [{ deltaY: -1, deltaMode: 2 }, -500],
    [{ deltaY: 100, deltaMode: 0 }, 100],
    [{ deltaY: 49, deltaMode: 0 }, null],
    [{ deltaY: 0, deltaMode: 1 }, null],
  ])("reads %o on a 500 px scroller as %s px", (event, px) => {
    expect(notchPixels(event, 500)).toBe(px);
  });

  it("eases toward the target and lands within half a pixel", () => {
    expect(easeScroll(0, 100, 90)).toBeCloseTo(100 * (1 - Math.exp(-1)), 9);
    expect(easeScroll(99.6, 100, 16)).toBe(100);
    let at = 0;
    let frames = 0;
    while (at !== 400 && frames < 200) {
      at = easeScroll(at, 400, 16);
      frames++;
    }
    expect(at).toBe(400);
    expect(frames).toBeLessThan(60);
  });
});

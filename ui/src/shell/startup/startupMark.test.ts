import { describe, expect, it } from "vitest";
import { signedDistanceField } from "./distanceField";
import { startupFrame, startupMode } from "./startupFrame";

describe("startupFrame", () => {
  it.each([
    [0, { sweep: 0, opacity: 1, done: false }],
    [-50, { sweep: 0, opacity: 1, done: false }],
    [750, { sweep: 0.5, opacity: 1, done: false }],
    [1200, { sweep: 0.8, opacity: 1, done: false }],
    [1350, { sweep: 0.9, opacity: 0.5, done: false }],
    [1500, { sweep: 1, opacity: 0, done: true }],
    [4000, { sweep: 1, opacity: 0, done: true }],
    [Number.NaN, { sweep: 1, opacity: 0, done: true }],
    [Infinity, { sweep: 1, opacity: 0, done: true }],
  ])("at %d ms", (ms, frame) => {
    const got = startupFrame(ms);
    expect(got.done).toBe(frame.done);
    expect(got.sweep).toBeCloseTo(frame.sweep, 12);
    expect(got.opacity).toBeCloseTo(frame.opacity, 12);
  });

  it.each([
    [{ reducedMotion: true, webgl2: true }, "skip"],
    [{ reducedMotion: false, webgl2: true }, "animated"],
    [{ reducedMotion: false, webgl2: false }, "static"],
  ] as const)("mode of %j is %s", (env, mode) => expect(startupMode(env)).toBe(mode));
});

/** A 640 x 640 RGBA image whose mark is the square [x0, x1) x [y0, y1). */
function squareImage(x0: number, x1: number, y0: number, y1: number, side = 640): Uint8Array {
  const pixels = new Uint8Array(side * side * 4);
  for (let y = y0; y < y1; y++) for (let x = x0; x < x1; x++) pixels[(y * side + x) * 4 + 3] = 255;
  return pixels;
}

describe("signedDistanceField", () => {
  const side = 640;
  const field = signedDistanceField(squareImage(200, 400, 200, 400), side, side);
  const at = (x: number, y: number) => field[y * side + x];

  it.each([
    ["a mark pixel next to the ground", 200, 300, -0.5 / 320],
    ["a ground pixel next to the mark", 199, 300, 0.5 / 320],
    ["a ground pixel 32 px from the mark", 168, 300, 31.5 / 320],
    ["a mark pixel 10 px deep", 209, 300, -9.5 / 320],
    ["a ground pixel diagonal from the corner", 197, 196, (5 - 0.5) / 320],
  ])("%s", (_, x, y, value) => {
    expect(at(x, y)).toBeCloseTo(value, 6);
  });

  it("counts alpha 128 as mark and 127 as ground", () => {
    const pixels = new Uint8Array([0, 0, 0, 128, 0, 0, 0, 127]);
    const f = signedDistanceField(pixels, 2, 1);
    expect(f[0]).toBeLessThan(0);
    expect(f[1]).toBeGreaterThan(0);
  });

  it.each([
    [new Uint8Array(15), 2, 2],
    [new Uint8Array(0), 0, 0],
    [new Uint8Array(8), 1.5, 1],
  ])("refuses %# a size that does not match its pixels", (pixels, w, h) => {
    expect(() => signedDistanceField(pixels, w, h)).toThrow("The image size does not match its pixels");
  });
});

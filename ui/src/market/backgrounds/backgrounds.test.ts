import { describe, expect, it } from "vitest";
import { parseHex } from "./colors";
import { bayerMatrix, ditherLevel, ditherPixels, ditherSize } from "./dither";
import { groupByOpacity, roomDepths, roomOpacity, roomSegments } from "./gridRoom";
import { waveLines } from "./lineWaves";
import { grainValues, silkCanvasSize, silkColor, silkTick } from "./silk";
import { mulberry32, starCount, starField, twinkleStars } from "./starField";

describe("dither", () => {
  it("builds the standard Bayer matrix", () => {
    expect(bayerMatrix(2)).toEqual([
      [0, 2],
      [3, 1],
    ]);
    expect(bayerMatrix(4)).toEqual([
      [0, 8, 2, 10],
      [12, 4, 14, 6],
      [3, 11, 1, 9],
      [15, 7, 13, 5],
    ]);
    const eight = bayerMatrix(8);
    expect(eight[0]).toEqual([0, 32, 8, 40, 2, 34, 10, 42]);
    expect(eight[7]).toEqual([63, 31, 55, 23, 61, 29, 53, 21]);
    expect(new Set(eight.flat()).size).toBe(64);
  });

  it("draws at half size in four even shades", () => {
    expect(ditherSize(101, 40)).toEqual({ width: 51, height: 20 });
    const pixels = ditherPixels(40, 20, [12, 11, 15], [110, 106, 120]);
    const shades = new Set<string>();
    for (let i = 0; i < pixels.length; i += 4) shades.add(`${pixels[i]},${pixels[i + 1]},${pixels[i + 2]},${pixels[i + 3]}`);
    expect([...shades].every((s) => ["12,11,15,255", "45,43,50,255", "77,74,85,255", "110,106,120,255"].includes(s))).toBe(true);
    expect(shades.size).toBeGreaterThan(1);
  });

  it("reads pixel (0, 0) through the matrix's first entry", () => {
    // u = 0, v = 0.9: f = 0.5 + 0.28 sin(0.63) + 0.22 sin(1.71) ≈ 0.8828; 0.8828^2.2 × 3 ≈ 2.28; + 0.5/64 − 0.5 rounds to 2.
    expect(ditherLevel(0, 0, 100)).toBe(2);
  });
});

describe("line waves", () => {
  it("draws 72 lines with a point every 12 px, rounded to 0.1 px", () => {
    const lines = waveLines(300, 400);
    expect(lines).toHaveLength(72);
    // D = 500: t runs from −250 to 254 in steps of 12, 43 points.
    expect(lines[0]).toHaveLength(43);
    expect(lines.flat(2).every((v) => Math.abs(v * 10 - Math.round(v * 10)) < 1e-9)).toBe(true);
  });
});

describe("grid room", () => {
  it("steps from the screen to the back wall in ten depths with fading opacity", () => {
    const depths = roomDepths();
    expect(depths).toHaveLength(10);
    expect(depths[0]).toBe(1);
    expect(depths[9]).toBe(3);
    expect([1, 2, 3].map(roomOpacity)).toEqual([1, 0.7, 0.4]);
  });

  it("has nine outlines, the rays cut between depths, and the back wall's grid", () => {
    const segments = roomSegments(800, 500);
    expect(segments).toHaveLength(9 * 4 + 36 * 9 + 14);
    const back = segments.slice(-14);
    expect(back.every((s) => s.opacity === 0.4)).toBe(true);
    // The back wall's first vertical line: x = 400 + (100 − 400) / 3, from y = 230 − 230 / 3 to 230 + 270 / 3.
    expect(back[0]).toEqual({ x1: 300, y1: 153.33, x2: 300, y2: 320, opacity: 0.4 });
    expect([...groupByOpacity(segments).keys()].every((k) => Math.abs(k * 10 - Math.round(k * 10)) < 1e-9)).toBe(true);
  });
});

describe("star field", () => {
  it("holds 175 stars on 1000 × 500, 7 of them flared", () => {
    const stars = starField(1000, 500);
    expect(starCount(1000, 500)).toBe(175);
    expect(stars).toHaveLength(175);
    expect(stars.filter((s) => s.flare)).toHaveLength(7);
    const dimmestFlare = Math.min(...stars.filter((s) => s.flare).map((s) => s.alpha));
    expect(stars.filter((s) => !s.flare).every((s) => s.alpha <= dimmestFlare)).toBe(true);
  });

  it("follows Mulberry32 seeded with 7", () => {
    const next = mulberry32(7);
    const k = next() ** 3.2;
    const x = next() * 1000;
    const first = starField(1000, 500)[0];
    expect(first.x).toBe(Math.round(x * 100) / 100);
    expect(first.r).toBe(Math.round((0.35 + 1.6 * k) * 100) / 100);
  });

  it("never holds more than 6000 stars, and twinkles the six brightest", () => {
    expect(starCount(8000, 4000)).toBe(6000);
    const stars = starField(1000, 500);
    const six = twinkleStars(stars);
    expect(six).toHaveLength(6);
    expect(six.every((s) => s.flare)).toBe(true);
  });
});

describe("silk", () => {
  it("renders at a sixth of the size, at least one pixel", () => {
    expect(silkCanvasSize(1100, 601)).toEqual({ width: 184, height: 101 });
    expect(silkCanvasSize(0, 0)).toEqual({ width: 1, height: 1 });
  });

  it("reads colour variables, standing in the base colour for anything else", () => {
    expect(silkColor("#c8fff4")).toEqual([200 / 255, 1, 244 / 255]);
    expect(silkColor("teal")).toEqual([18 / 255, 112 / 255, 102 / 255]);
    expect(silkColor("#fff")).toEqual([18 / 255, 112 / 255, 102 / 255]);
    expect(parseHex("#ffffff26")?.alpha).toBeCloseTo(0x26 / 255, 12);
  });

  it("paces frames at 15 a second and caps the time step after a pause", () => {
    let clock = silkTick({ time: 0, last: null }, 1000).clock;
    expect(silkTick(clock, 1060).draw).toBe(false);
    const drawn = silkTick(clock, 1066);
    expect(drawn.draw).toBe(true);
    expect(drawn.clock.time).toBeCloseTo(0.066, 12);
    clock = silkTick(drawn.clock, 9000).clock;
    expect(clock.time).toBeCloseTo(0.066 + 1 / 15, 12);
  });

  it("makes the grain from the seeded generator", () => {
    const grain = grainValues();
    expect(grain).toHaveLength(96 * 96);
    const first = (1103515245 * 11 + 12345) >>> 0;
    const second = (1103515245 * first + 12345) >>> 0;
    expect([grain[0], grain[1]]).toEqual([first >>> 24, second >>> 24]);
  });
});

// The Dither background: a wave field in four shades with ordered dithering, at half resolution.
import type { Rgb } from "./colors";

/** The standard Bayer matrix of size 2^n: each doubling puts 4M, 4M + 2, 4M + 3 and 4M + 1 in its quadrants. */
export function bayerMatrix(size = 8): number[][] {
  let m = [[0]];
  while (m.length < size) {
    const n = m.length;
    m = Array.from({ length: 2 * n }, (_, y) =>
      Array.from({ length: 2 * n }, (_, x) => {
        const b = 4 * m[y % n][x % n];
        const quadrant = (y < n ? 0 : 2) + (x < n ? 0 : 1);
        return b + [0, 2, 3, 1][quadrant];
      }),
    );
  }
  return m;
}

const bayer = bayerMatrix(8);
const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));

/** The shade, 0 to 3, of pixel (x, y) on a canvas whose shorter side is m pixels. */
export function ditherLevel(x: number, y: number, m: number): number {
  let u = (3 * x) / m;
  let v = (3 * y) / m;
  u += 0.9 * Math.sin(1.7 * v);
  v += 0.9 * Math.cos(1.3 * u);
  const f = 0.5 + 0.28 * Math.sin(2.1 * u + 0.7 * v) + 0.22 * Math.sin(1.9 * v - 0.9 * u + 1.3 * Math.sin(0.5 * u));
  const value = clamp(f, 0, 1) ** 2.2;
  return clamp(Math.round(value * 3 + (bayer[y % 8][x % 8] + 0.5) / 64 - 0.5), 0, 3);
}

/** The canvas size of a w × h area: half in each direction, rounded up. */
export const ditherSize = (w: number, h: number) => ({ width: Math.ceil(w / 2), height: Math.ceil(h / 2) });

/** Opaque RGBA pixels of the picture, the four shades evenly spaced from the background to the ink. */
export function ditherPixels(width: number, height: number, background: Rgb, ink: Rgb): Uint8ClampedArray<ArrayBuffer> {
  const shades = [0, 1, 2, 3].map((k) => background.map((c, i) => Math.round(c + ((ink[i] - c) * k) / 3)));
  const m = Math.max(1, Math.min(width, height));
  const pixels = new Uint8ClampedArray(width * height * 4);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const shade = shades[ditherLevel(x, y, m)];
      const at = (y * width + x) * 4;
      pixels[at] = shade[0];
      pixels[at + 1] = shade[1];
      pixels[at + 2] = shade[2];
      pixels[at + 3] = 255;
    }
  }
  return pixels;
}

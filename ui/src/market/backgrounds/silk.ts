// The Silk background: satin folds drawn by the graphics card at a sixth of the displayed size,
// at most 15 frames a second, over a fixed grain.
import { parseHex, type Rgb } from "./colors";

export const silkScale = 6;
export const silkFps = 15;
export const grainSize = 96;

export const silkVertex = `#version 300 es
in vec2 corner;
out vec2 place;
void main() {
  place = corner * 0.5 + 0.5;
  gl_Position = vec4(corner, 0.0, 1.0);
}`;

export const silkFragment = `#version 300 es
precision highp float;
in vec2 place;
uniform float time;
uniform float aspect;
uniform vec3 base;
uniform vec3 sheenColor;
out vec4 color;
void main() {
  vec2 p = vec2(place.x * aspect, place.y) * 2.4;
  float c = cos(0.45);
  float s = sin(0.45);
  vec2 q = vec2(p.x * c - p.y * s, p.x * s + p.y * c);
  float t = time * 0.35;
  float warp = 0.55 * sin(1.3 * q.x + 0.7 * t) + 0.35 * sin(2.1 * q.y - 0.5 * t);
  float fold = sin(4.6 * q.y + 2.6 * warp + 0.9 * sin(0.9 * q.x + t));
  float depth = 0.5 + 0.5 * fold;
  float sheen = pow(max(fold, 0.0), 8.0);
  float glow = 0.3 * smoothstep(0.2, 1.0, depth);
  color = vec4(base * (0.06 + 0.8 * depth * depth + glow) + sheenColor * 0.45 * sheen, 1.0);
}`;

const defaultBase = "#127066";

/** A #rrggbb style value as RGB fractions; anything else reads as the satin's base colour. */
export function silkColor(text: string): Rgb {
  const hex = text.trim();
  const parsed = /^#[0-9a-fA-F]{6}$/.test(hex) ? parseHex(hex) : null;
  const rgb = (parsed ?? parseHex(defaultBase)!).rgb;
  return rgb.map((c) => c / 255) as Rgb;
}

/** The canvas size for a displayed size: a sixth, rounded up, at least 1 × 1. */
export const silkCanvasSize = (w: number, h: number) => ({ width: Math.max(1, Math.ceil(w / silkScale)), height: Math.max(1, Math.ceil(h / silkScale)) });

/** The frame pacing: a frame only after 1000/15 − 1 ms, and time moving on by at most 1/15 s per frame. */
export interface SilkClock {
  /** Seconds of satin time. */
  time: number;
  /** When the last frame was drawn (ms), or null at the start of a run. */
  last: number | null;
}

/** The clock after an animation frame at `now`, and whether to draw it. */
export function silkTick(clock: SilkClock, now: number): { clock: SilkClock; draw: boolean } {
  if (clock.last === null) return { clock: { time: clock.time, last: now }, draw: true };
  const elapsed = now - clock.last;
  if (elapsed < 1000 / silkFps - 1) return { clock, draw: false };
  return { clock: { time: clock.time + Math.min(elapsed / 1000, 1 / silkFps), last: now }, draw: true };
}

/** The grain's grey values: a linear congruential generator seeded with 11, the top 8 bits of each number, row by row. */
export function grainValues(size = grainSize): Uint8Array {
  const values = new Uint8Array(size * size);
  let x = 11;
  for (let i = 0; i < values.length; i++) {
    // Formed in double precision, then truncated to an unsigned 32-bit integer.
    x = (1103515245 * x + 12345) >>> 0;
    values[i] = x >>> 24;
  }
  return values;
}

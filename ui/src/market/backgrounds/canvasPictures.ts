// Drawing the computed backgrounds onto canvases, with colours from the terminal's style variables.
import { colorVar, cssColor, styleVar } from "./colors";
import { ditherPixels, ditherSize } from "./dither";
import { groupByOpacity, roomSegments } from "./gridRoom";
import { waveLines } from "./lineWaves";
import { grainSize, grainValues } from "./silk";
import type { Star } from "./starField";

/** Sizes the canvas for w × h CSS pixels at the device pixel ratio (at most 2) and answers its context, scaled to CSS pixels. */
export function sizedContext(canvas: HTMLCanvasElement, w: number, h: number): CanvasRenderingContext2D | null {
  const ratio = Math.min(2, globalThis.devicePixelRatio || 1);
  canvas.width = Math.max(1, Math.round(w * ratio));
  canvas.height = Math.max(1, Math.round(h * ratio));
  const ctx = canvas.getContext("2d");
  ctx?.setTransform(ratio, 0, 0, ratio, 0, 0);
  return ctx;
}

export function drawDither(canvas: HTMLCanvasElement, w: number, h: number, styles: Element): void {
  const { width, height } = ditherSize(w, h);
  canvas.width = width;
  canvas.height = height;
  const ctx = canvas.getContext("2d");
  if (!ctx) return;
  const pixels = ditherPixels(width, height, colorVar(styles, "--dither-bg", "#0c0b0f").rgb, colorVar(styles, "--dither-ink", "#6e6a78").rgb);
  ctx.putImageData(new ImageData(pixels, width, height), 0, 0);
}

export function drawWaves(canvas: HTMLCanvasElement, w: number, h: number, stroke: string): void {
  const ctx = sizedContext(canvas, w, h);
  if (!ctx) return;
  ctx.clearRect(0, 0, w, h);
  ctx.beginPath();
  for (const line of waveLines(w, h)) {
    line.forEach(([x, y], i) => (i === 0 ? ctx.moveTo(x, y) : ctx.lineTo(x, y)));
  }
  ctx.lineWidth = 1.3;
  ctx.lineJoin = "round";
  ctx.strokeStyle = stroke;
  ctx.stroke();
}

export function drawRoom(canvas: HTMLCanvasElement, w: number, h: number, styles: Element): void {
  const ctx = sizedContext(canvas, w, h);
  if (!ctx) return;
  ctx.clearRect(0, 0, w, h);
  ctx.lineWidth = 1;
  ctx.strokeStyle = styleVar(styles, "--room-ink", "#3d5a60");
  for (const [opacity, segments] of groupByOpacity(roomSegments(w, h))) {
    ctx.globalAlpha = opacity;
    ctx.beginPath();
    for (const s of segments) {
      ctx.moveTo(s.x1, s.y1);
      ctx.lineTo(s.x2, s.y2);
    }
    ctx.stroke();
  }
  ctx.globalAlpha = 1;
}

export function drawStars(canvas: HTMLCanvasElement, w: number, h: number, stars: readonly Star[]): void {
  const ctx = sizedContext(canvas, w, h);
  if (!ctx) return;
  ctx.clearRect(0, 0, w, h);
  for (const star of stars) {
    if (star.r > 1.2) {
      const glow = ctx.createRadialGradient(star.x, star.y, 0, star.x, star.y, 5 * star.r);
      glow.addColorStop(0, `rgba(235, 244, 255, ${0.35 * star.alpha})`);
      glow.addColorStop(1, "rgba(235, 244, 255, 0)");
      ctx.fillStyle = glow;
      ctx.beginPath();
      ctx.arc(star.x, star.y, 5 * star.r, 0, 2 * Math.PI);
      ctx.fill();
    }
    ctx.globalAlpha = star.alpha;
    ctx.fillStyle = "#eef4ff";
    ctx.beginPath();
    ctx.arc(star.x, star.y, star.r, 0, 2 * Math.PI);
    ctx.fill();
    ctx.globalAlpha = 1;
    if (star.flare) {
      const half = 10 + 9 * star.r;
      const peak = `rgba(238, 244, 255, ${0.8 * star.alpha})`;
      const clear = "rgba(238, 244, 255, 0)";
      ctx.lineWidth = 0.8;
      for (const [x1, y1, x2, y2] of [
        [star.x - half, star.y, star.x + half, star.y],
        [star.x, star.y - half, star.x, star.y + half],
      ]) {
        const ray = ctx.createLinearGradient(x1, y1, x2, y2);
        ray.addColorStop(0, clear);
        ray.addColorStop(0.5, peak);
        ray.addColorStop(1, clear);
        ctx.strokeStyle = ray;
        ctx.beginPath();
        ctx.moveTo(x1, y1);
        ctx.lineTo(x2, y2);
        ctx.stroke();
      }
    }
  }
}

let grainTile: HTMLCanvasElement | null = null;

/** The 96 × 96 noise tile, made once per page. */
function grain(): HTMLCanvasElement {
  if (grainTile) return grainTile;
  const tile = document.createElement("canvas");
  tile.width = tile.height = grainSize;
  const ctx = tile.getContext("2d");
  if (ctx) {
    const values = grainValues();
    const pixels = new Uint8ClampedArray(values.length * 4);
    values.forEach((v, i) => pixels.set([v, v, v, 16], i * 4));
    ctx.putImageData(new ImageData(pixels, grainSize, grainSize), 0, 0);
  }
  grainTile = tile;
  return tile;
}

/** Repeats the grain tile over the canvas. */
export function drawGrain(canvas: HTMLCanvasElement, w: number, h: number): void {
  canvas.width = Math.max(1, Math.round(w));
  canvas.height = Math.max(1, Math.round(h));
  const ctx = canvas.getContext("2d");
  const pattern = ctx?.createPattern(grain(), "repeat");
  if (!ctx || !pattern) return;
  ctx.fillStyle = pattern;
  ctx.fillRect(0, 0, canvas.width, canvas.height);
}

export { cssColor, colorVar };

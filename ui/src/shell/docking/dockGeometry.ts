export interface FloatRect {
  x: number;
  y: number;
  width: number;
  height: number;
}

export interface Point {
  x: number;
  y: number;
}

export interface Size {
  width: number;
  height: number;
}

export const TEAR_DISTANCE = 64;
export const PULL_FOLLOW = 0.22;
export const SNAP_RADIUS = 120;
export const DOCK_STRENGTH = 0.45;
const HOME_PULL = 0.9;
const MIN_WIDTH = 200;
const MIN_HEIGHT = 120;
const KEEP_VISIBLE = 96;
const TOP_MARGIN = 30;
const BOTTOM_MARGIN = 40;

export function viewport(): Size {
  return { width: window.innerWidth, height: window.innerHeight };
}

/** Keeps a floating rectangle usable: a least size, 96 px inside at either side, the top edge reachable. */
export function clampFloatRect(r: FloatRect, view: Size = viewport()): FloatRect {
  const width = Math.round(Math.max(MIN_WIDTH, Math.min(r.width, view.width)));
  const height = Math.round(Math.max(MIN_HEIGHT, Math.min(r.height, view.height - TOP_MARGIN)));
  const x = Math.round(Math.max(KEEP_VISIBLE - width, Math.min(r.x, view.width - KEEP_VISIBLE)));
  const y = Math.round(Math.max(TOP_MARGIN, Math.min(r.y, view.height - BOTTOM_MARGIN)));
  return { x, y, width, height };
}

export function sameRect(a: FloatRect, b: FloatRect): boolean {
  return a.x === b.x && a.y === b.y && a.width === b.width && a.height === b.height;
}

export function distanceToRect(p: Point, r: FloatRect): number {
  const dx = Math.max(r.x - p.x, 0, p.x - (r.x + r.width));
  const dy = Math.max(r.y - p.y, 0, p.y - (r.y + r.height));
  return Math.hypot(dx, dy);
}

/** 1 inside the home rectangle, easing to 0 at the snap radius. */
export function snapStrength(p: Point, home: FloatRect): number {
  const t = Math.min(1, Math.max(0, 1 - distanceToRect(p, home) / SNAP_RADIUS));
  return t * t * (3 - 2 * t);
}

/** How a docked panel trails the pointer, and whether the pull has torn it off. */
export function pullOffset(dx: number, dy: number): { offset: Point; torn: boolean } {
  return { offset: { x: PULL_FOLLOW * dx, y: PULL_FOLLOW * dy }, torn: Math.hypot(dx, dy) >= TEAR_DISTANCE };
}

/** Where a dragged panel's corner goes: toward the home corner as the snap strength grows. */
export function dragTarget(pointer: Point, grab: Point, home: FloatRect, strength: number): Point {
  const k = HOME_PULL * strength;
  const free = { x: pointer.x - grab.x, y: pointer.y - grab.y };
  return { x: free.x + (home.x - free.x) * k, y: free.y + (home.y - free.y) * k };
}

/** The rectangle a freshly torn panel takes, with the grab point kept on its header. */
export function tearOffRect(pointer: Point, grab: Point, size: Size): { rect: FloatRect; grab: Point } {
  const g = { x: Math.min(grab.x, size.width - 28), y: Math.min(grab.y, 20) };
  return { rect: { x: pointer.x - g.x, y: pointer.y - g.y, ...size }, grab: g };
}

/** Where a command floats a docked panel: offset from its docked place, inside the window. */
export function commandFloatRect(docked: FloatRect, size: Size, view: Size = viewport()): FloatRect {
  return {
    x: Math.max(24, Math.min(docked.x + 32, view.width - size.width - 24)),
    y: Math.max(48, Math.min(docked.y + 32, view.height - size.height - 24)),
    width: size.width,
    height: size.height,
  };
}

/** The size a floating panel keeps while its corner handle is dragged. */
export function resizedRect(from: FloatRect, dx: number, dy: number): FloatRect {
  return { ...from, width: Math.max(MIN_WIDTH, from.width + dx), height: Math.max(MIN_HEIGHT, from.height + dy) };
}

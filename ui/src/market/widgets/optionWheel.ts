// The motion of the option wheel: a drum of rows that turns about a horizontal axis, with a
// settling spring, a free spin with detents, notched and smooth wheel input, dragging and keys.
// Positions are real row numbers that wrap around the list; the engine keeps time itself, from
// the `now` (milliseconds) of each call.
//
//   const wheel = createWheelEngine({ count: 7, index: 6, report: (i) => choose(i) });
//   wheel.notch(1, now); wheel.advance(now + 16);   // wheel.position()

export const wheelRowSpacing = 22;
export const wheelCurve = 14;
const tiltPerRow = 16;
const fadePerRow = 0.28;
const blurPerRow = 0.6;
export const wheelVisibleRadius = 2;

const pxPerRow = 40;
export const linePx = 40;
export const pagePx = 400;
const notchPx = 50;

const stiffness = 210;
const damping = 25;
const settleDistance = 0.002;
const settleSpeed = 0.02;

const friction = 2.2;
const detent = 9;
const notchImpulse = 5;
const chainMs = 170;
const topSpeed = 36;
const spinEnd = 2.2;

const reportDelayMs = 280;
const snapDelayMs = 140;
const staleDragMs = 70;
export const dragStartPx = 4;

const maxStep = 0.1;
const subStep = 1 / 240;

/** Row k's distance from position p on a ring of n rows, between −n/2 and n/2. */
export function wheelDistance(k: number, p: number, n: number): number {
  const r = (((k - p) % n) + n) % n;
  return r <= n / 2 ? r : r - n;
}

/** The position nearest to p that shows row k. */
export const nearestPosition = (k: number, p: number, n: number): number => p + wheelDistance(k, p, n);

/** The row shown at a whole position. */
export const wrapRow = (position: number, n: number): number => ((Math.round(position) % n) + n) % n;

export interface WheelRowStyle {
  /** Pixels. */
  x: number;
  y: number;
  /** Degrees about the horizontal axis. */
  rotate: number;
  scale: number;
  opacity: number;
  /** Pixels; 0 below 0.05. */
  blur: number;
  visible: boolean;
  /** The distance rounded, at most 3, for the style sheet. */
  depth: number;
}

const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));

/** How a row at distance d from the wheel's position is drawn. */
export function wheelRowStyle(d: number): WheelRowStyle {
  const angle = clamp(tiltPerRow * d, -80, 80);
  const rad = (angle * Math.PI) / 180;
  const blur = Math.max(0, Math.abs(d) - 1) * blurPerRow;
  return {
    x: wheelCurve * (1 - Math.cos(rad)),
    y: (Math.sin(rad) * wheelRowSpacing * 180) / (Math.PI * tiltPerRow),
    rotate: -angle,
    scale: Math.max(0.7, 1 - 0.09 * Math.abs(d)),
    opacity: Math.max(0, 1 - fadePerRow * Math.abs(d)),
    blur: blur < 0.05 ? 0 : blur,
    visible: Math.abs(d) <= wheelVisibleRadius,
    depth: Math.min(3, Math.round(Math.abs(d))),
  };
}

/** A wheel event as the engine reads it. */
export interface WheelInput {
  deltaY: number;
  /** 0 pixels, 1 lines, 2 pages (WheelEvent.deltaMode). */
  deltaMode: number;
}

/** Pixels of a wheel event, and whether it is a notch (any line or page delta, or 50 px and more). */
export function wheelDelta({ deltaY, deltaMode }: WheelInput): { px: number; notch: boolean } {
  if (deltaMode === 1) return { px: deltaY * linePx, notch: true };
  if (deltaMode === 2) return { px: deltaY * pagePx, notch: true };
  return { px: deltaY, notch: Math.abs(deltaY) >= notchPx };
}

export interface WheelEngineOptions {
  count: number;
  index: number;
  /** Called with the chosen row. */
  report: (row: number) => void;
  reducedMotion?: () => boolean;
}

export interface WheelEngine {
  position(): number;
  /** The row the wheel heads to. */
  targetRow(): number;
  /** Moving, spinning or waiting to report or snap: keep calling `advance`. */
  busy(): boolean;
  moving(): boolean;
  advance(now: number): void;
  notch(direction: 1 | -1, now: number): void;
  smooth(px: number, now: number): void;
  wheel(input: WheelInput, now: number): void;
  /** Arrow keys (±1), Home and End: the choice is reported at once. */
  step(rows: number, now: number): void;
  goTo(row: number, now: number): void;
  /** A click on a row: settles on it and reports it at once. */
  pick(row: number, now: number): void;
  dragStart(y: number, now: number): void;
  dragMove(y: number, now: number): void;
  dragEnd(now: number): void;
  /** The value changed from outside: turn to it without reporting, unless a choice waits or the wheel spins. */
  follow(row: number): void;
  /** The number of choices changed: jump to the row. */
  reset(count: number, row: number): void;
}

export function createWheelEngine({ count, index, report, reducedMotion = () => false }: WheelEngineOptions): WheelEngine {
  let n = Math.max(1, count);
  let position = index;
  let target = index;
  let speed = 0;
  let spinning = false;
  let moving = false;
  let waiting = false;
  let reportAt: number | null = null;
  let snapAt: number | null = null;
  let lastFrame: number | null = null;
  let lastNotch = -Infinity;
  let drag: { startY: number; startPosition: number; lastY: number; lastAt: number } | null = null;

  const start = (now: number) => {
    if (!moving) lastFrame = now;
    moving = true;
    if (reducedMotion()) land();
  };
  function land() {
    if (spinning) target = Math.round(position + 0.12 * speed);
    spinning = false;
    position = target;
    speed = 0;
  }
  const emit = () => report(wrapRow(target, n));

  function settle(now: number) {
    position = target;
    speed = 0;
    moving = false;
    lastFrame = null;
    if (waiting) {
      waiting = false;
      reportAt = now + reportDelayMs;
    }
  }

  function integrate(h: number) {
    if (spinning) {
      speed += (-friction * speed - detent * Math.sin(2 * Math.PI * (position - Math.round(position)))) * h;
      position += speed * h;
      if (Math.abs(speed) < spinEnd) {
        spinning = false;
        target = Math.round(position + 0.12 * speed);
      }
      return;
    }
    speed += (stiffness * (target - position) - damping * speed) * h;
    position += speed * h;
  }

  return {
    position: () => position,
    targetRow: () => wrapRow(target, n),
    busy: () => moving || reportAt !== null || snapAt !== null,
    moving: () => moving,
    advance(now) {
      if (snapAt !== null && now >= snapAt) {
        snapAt = null;
        target = Math.round(target);
        start(now);
      }
      if (moving && !drag) {
        const dt = Math.min(maxStep, Math.max(0, (now - (lastFrame ?? now)) / 1000));
        lastFrame = now;
        for (let left = dt; left > 1e-12; left -= subStep) integrate(Math.min(subStep, left));
        if (!spinning && Math.abs(target - position) < settleDistance && Math.abs(speed) < settleSpeed) settle(now);
      }
      if (reportAt !== null && now >= reportAt) {
        reportAt = null;
        emit();
      }
    },
    notch(s, now) {
      const chained = now - lastNotch < chainMs && moving && speed * s > 0;
      lastNotch = now;
      reportAt = null;
      waiting = true;
      if (spinning || chained) {
        if (spinning && speed * s < 0) speed *= 0.2;
        else {
          const base = spinning ? speed : Math.max(0, speed * s) * s;
          speed = clamp(base + notchImpulse * s, -topSpeed, topSpeed);
        }
        spinning = true;
      } else {
        target = Math.round(target) + s;
      }
      start(now);
    },
    smooth(px, now) {
      if (spinning) return;
      reportAt = null;
      waiting = true;
      target += px / pxPerRow;
      snapAt = now + snapDelayMs;
      start(now);
    },
    wheel(input, now) {
      const { px, notch } = wheelDelta(input);
      if (px === 0) return;
      if (notch) this.notch(px > 0 ? 1 : -1, now);
      else this.smooth(px, now);
    },
    step(rows, now) {
      spinning = false;
      waiting = false;
      reportAt = null;
      target = Math.round(target) + rows;
      emit();
      start(now);
    },
    goTo(row, now) {
      spinning = false;
      waiting = false;
      reportAt = null;
      target = nearestPosition(row, Math.round(target), n);
      emit();
      start(now);
    },
    pick(row, now) {
      this.goTo(row, now);
    },
    dragStart(y, now) {
      spinning = false;
      moving = false;
      speed = 0;
      snapAt = null;
      reportAt = null;
      drag = { startY: y, startPosition: position, lastY: y, lastAt: now };
    },
    dragMove(y, now) {
      if (!drag) return;
      const dt = Math.max(8, now - drag.lastAt) / 1000;
      const rowsPerSecond = (drag.lastY - y) / wheelRowSpacing / dt;
      speed = clamp(0.6 * rowsPerSecond + 0.4 * speed, -topSpeed, topSpeed);
      position = target = drag.startPosition + (drag.startY - y) / wheelRowSpacing;
      drag.lastY = y;
      drag.lastAt = now;
    },
    dragEnd(now) {
      if (!drag) return;
      if (now - drag.lastAt > staleDragMs) speed = 0;
      drag = null;
      waiting = true;
      if (Math.abs(speed) >= spinEnd) spinning = true;
      else {
        speed = 0;
        target = Math.round(position);
      }
      start(now);
    },
    follow(row) {
      if (waiting || spinning || reportAt !== null || drag) return;
      if (wrapRow(target, n) === row && !moving) return;
      target = nearestPosition(row, Math.round(target), n);
      if (reducedMotion()) land();
      else if (!moving) {
        moving = true;
        lastFrame = null;
      }
    },
    reset(nextCount, row) {
      n = Math.max(1, nextCount);
      position = target = row;
      speed = 0;
      spinning = moving = waiting = false;
      reportAt = snapAt = null;
    },
  };
}

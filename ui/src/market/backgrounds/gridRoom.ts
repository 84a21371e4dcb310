// The Grid Scan background: a room seen from inside, its walls a perspective grid.

export interface RoomSegment {
  x1: number;
  y1: number;
  x2: number;
  y2: number;
  opacity: number;
}

const cells = 8;
const depth = 3;
const fade = 0.6;
export const vanishX = 0.5;
export const vanishY = 0.46;

const round2 = (v: number) => Math.round(v * 100) / 100;
/** The opacity at depth k. */
export const roomOpacity = (k: number): number => round2(1 - (fade * (k - 1)) / (depth - 1));

/** The depths k_0 … k_9 from the screen (1) to the back wall (3). */
export function roomDepths(): number[] {
  const steps = Math.round((cells * (depth - 1)) / 2) + 1;
  return Array.from({ length: steps + 1 }, (_, j) => 1 + ((depth - 1) * j) / steps);
}

/** The segments of a w × h room: outlines at each depth, rays from the screen's edges, and the back wall's grid. */
export function roomSegments(w: number, h: number): RoomSegment[] {
  const vx = vanishX * w;
  const vy = vanishY * h;
  const at = (x: number, y: number, k: number): [number, number] => [round2(vx + (x - vx) / k), round2(vy + (y - vy) / k)];
  const segment = (p: [number, number], q: [number, number], opacity: number): RoomSegment => ({ x1: p[0], y1: p[1], x2: q[0], y2: q[1], opacity });
  const depths = roomDepths();
  const out: RoomSegment[] = [];

  for (const k of depths.slice(1)) {
    const o = roomOpacity(k);
    const [a, b, c, d] = [at(0, 0, k), at(w, 0, k), at(w, h, k), at(0, h, k)];
    out.push(segment(a, b, o), segment(b, c, o), segment(c, d, o), segment(d, a, o));
  }

  const edgePoints: [number, number][] = [];
  for (let i = 0; i <= cells; i++) {
    edgePoints.push([(w * i) / cells, 0], [(w * i) / cells, h], [0, (h * i) / cells], [w, (h * i) / cells]);
  }
  for (const [x, y] of edgePoints) {
    for (let j = 0; j + 1 < depths.length; j++) {
      out.push(segment(at(x, y, depths[j]), at(x, y, depths[j + 1]), roomOpacity((depths[j] + depths[j + 1]) / 2)));
    }
  }

  for (let i = 1; i < cells; i++) {
    out.push(segment(at((w * i) / cells, 0, depth), at((w * i) / cells, h, depth), 0.4));
    out.push(segment(at(0, (h * i) / cells, depth), at(w, (h * i) / cells, depth), 0.4));
  }
  return out;
}

/** The segments grouped by their opacity rounded to 0.1, one path each. */
export function groupByOpacity(segments: readonly RoomSegment[]): Map<number, RoomSegment[]> {
  const groups = new Map<number, RoomSegment[]>();
  for (const s of segments) {
    const key = Math.round(s.opacity * 10) / 10;
    const list = groups.get(key);
    if (list) list.push(s);
    else groups.set(key, [s]);
  }
  return groups;
}

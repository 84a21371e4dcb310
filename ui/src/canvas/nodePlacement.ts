// Where a new node goes when the point it was asked for is taken: the nearest place, on a grid
// around that point, where its box keeps clear of every other node's box.
//
//   freePlace({ x: 0, y: 0 }, { width: 224, height: 128 }, [{ x: 0, y: 0, width: 224, height: 128 }]);
import type { Point } from "./graphMapping";

export interface Size {
  width: number;
  height: number;
}

export interface Box extends Point, Size {}

/** The room kept between two nodes, and the spacing of the places tried. */
export const PLACEMENT_GAP = 16;
/** How far out, in grid steps, places are tried before the asked point is taken as it is. */
const REACH = 64;

let steps: [number, number][] | null = null;

/** The grid steps around a point, nearest first; at equal distance, lower, then to the right. */
function gridSteps(): [number, number][] {
  if (steps) return steps;
  const all: [number, number][] = [];
  for (let i = -REACH; i <= REACH; i++) for (let j = -REACH; j <= REACH; j++) all.push([i, j]);
  all.sort(([ai, aj], [bi, bj]) => ai * ai + aj * aj - (bi * bi + bj * bj) || bj - aj || bi - ai);
  steps = all;
  return all;
}

const clear = (x: number, y: number, size: Size, taken: readonly Box[], gap: number) =>
  taken.every((b) => x >= b.x + b.width + gap || b.x >= x + size.width + gap || y >= b.y + b.height + gap || b.y >= y + size.height + gap);

/** `at` when a box of `size` there covers no taken box; else the nearest such place on a grid of `gap` steps around it. */
export function freePlace(at: Point, size: Size, taken: readonly Box[], gap = PLACEMENT_GAP): Point {
  // Only boxes within reach of the search can be in the way.
  const span = REACH * gap;
  const near = taken.filter(
    (b) => b.x < at.x + span + size.width + gap && b.x + b.width + gap > at.x - span && b.y < at.y + span + size.height + gap && b.y + b.height + gap > at.y - span,
  );
  if (clear(at.x, at.y, size, near, gap)) return at;
  for (const [i, j] of gridSteps()) {
    const x = at.x + i * gap;
    const y = at.y + j * gap;
    if (clear(x, y, size, near, gap)) return { x, y };
  }
  return at;
}

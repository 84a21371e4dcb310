import { describe, expect, it } from "vitest";
import { freePlace, PLACEMENT_GAP, type Box } from "./nodePlacement";

const size = { width: 224, height: 128 };
const boxAt = (x: number, y: number): Box => ({ x, y, ...size });
const overlaps = (a: Box, b: Box) =>
  a.x < b.x + b.width + PLACEMENT_GAP && b.x < a.x + a.width + PLACEMENT_GAP && a.y < b.y + b.height + PLACEMENT_GAP && b.y < a.y + a.height + PLACEMENT_GAP;

describe("where a new node goes", () => {
  it("is the asked point when nothing is there", () => {
    expect(freePlace({ x: 10, y: 20 }, size, [boxAt(600, 600)])).toEqual({ x: 10, y: 20 });
  });

  it("is the nearest free place, clear of the node on the asked point", () => {
    const placed = freePlace({ x: 0, y: 0 }, size, [boxAt(0, 0)]);
    expect(overlaps({ ...placed, ...size }, boxAt(0, 0))).toBe(false);
    // Below it is nearer than beside it: the box is lower than it is wide.
    expect(placed).toEqual({ x: 0, y: 128 + PLACEMENT_GAP });
  });

  it("puts six nodes asked at one point in six places that do not cover one another", () => {
    const taken: Box[] = [];
    for (let i = 0; i < 6; i++) taken.push({ ...freePlace({ x: 100, y: 100 }, size, taken), ...size });
    for (const [i, a] of taken.entries()) for (const b of taken.slice(i + 1)) expect(overlaps(a, b)).toBe(false);
    expect(taken[0]).toMatchObject({ x: 100, y: 100 });
  });
});

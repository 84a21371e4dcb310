import { expect, it } from "vitest";
import { listedSections } from "./listedPieces";
import type { Piece, PieceGroup, Verdict } from "./translation";

const piece = (group: PieceGroup, verdict: Verdict, start = 0): Piece => ({ verdict, group, title: "", detail: "", start, end: start, line: 1 });

it("lists the shown pieces by section in the sections' order, empty sections left out, empty spans included", () => {
  const pieces = [piece("structure", "ignored"), piece("risk", "exact"), piece("entry", "different"), piece("exit", "exact"), piece("entry", "exact")];
  expect(listedSections(pieces, new Set(["ignored"])).map((s) => [s.heading, s.items.map((i) => i.index)])).toEqual([
    ["Entry conditions", [2, 4]],
    ["Exit conditions", [3]],
    ["Risk and size", [1]],
  ]);
  expect(listedSections(pieces, new Set(["exact", "different"])).map((s) => s.heading)).toEqual(["Structure"]);
});

// The piece list of the report: the shown pieces grouped into its sections.
import type { ShownPiece } from "./codeMarks";
import { pieceSections, type Piece, type Verdict } from "./translation";

/** The shown pieces of each section, in the sections' order and the answer's order, empty sections left out. */
export function listedSections(pieces: readonly Piece[], hidden: ReadonlySet<Verdict>): { heading: string; items: ShownPiece[] }[] {
  const shown = pieces.map((piece, index) => ({ piece, index })).filter(({ piece }) => !hidden.has(piece.verdict));
  return pieceSections
    .map(({ group, heading }) => ({ heading, items: shown.filter(({ piece }) => piece.group === group) }))
    .filter((s) => s.items.length > 0);
}

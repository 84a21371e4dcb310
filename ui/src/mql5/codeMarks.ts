// The code view of a translation: the source cut into lines, and each line into runs that carry the
// shown pieces over them. The shortest covering piece marks a run; on equal lengths the higher verdict.
//   const lines = codeLines(source, result.pieces, new Set(["ignored"]));
//   lines[0].runs[1]   // { start: 4, end: 9, pieces: [2, 0], mark: "different" }
import { verdictRank, type Piece, type Verdict } from "./translation";

/** A stretch of one line; `pieces` are indices into the answer's pieces, the marking one first. */
export interface CodeRun {
  start: number;
  end: number;
  pieces: number[];
  mark: Verdict | null;
}

/** One line, from `start` to `end` (without its line feed, or the carriage return before it). */
export interface CodeLine {
  number: number;
  start: number;
  end: number;
  runs: CodeRun[];
}

export interface ShownPiece {
  index: number;
  piece: Piece;
}

const length = (p: Piece) => p.end - p.start;

/** Shorter first, then the higher verdict, then the answer's order. */
const byMarking = (a: ShownPiece, b: ShownPiece) =>
  length(a.piece) - length(b.piece) || verdictRank[b.piece.verdict] - verdictRank[a.piece.verdict] || a.index - b.index;

/** The bounds of each line, in UTF-16 units. */
function lineBounds(text: string): { start: number; end: number }[] {
  const bounds = [];
  let start = 0;
  for (let feed = text.indexOf("\n"); feed >= 0; feed = text.indexOf("\n", start)) {
    bounds.push({ start, end: feed > start && text[feed - 1] === "\r" ? feed - 1 : feed });
    start = feed + 1;
  }
  bounds.push({ start, end: text.length });
  return bounds;
}

/** The runs of the line from u to y, given the shown pieces that touch it. */
function lineRuns(u: number, y: number, touching: readonly ShownPiece[]): CodeRun[] {
  const inside = (at: number) => at > u && at < y;
  const cuts = [u, y, ...touching.flatMap((s) => [s.piece.start, s.piece.end]).filter(inside)];
  const sorted = [...new Set(cuts)].sort((a, b) => a - b);
  const runs: CodeRun[] = [];
  for (let i = 1; i < sorted.length; i++) {
    const [start, end] = [sorted[i - 1], sorted[i]];
    const carried = touching.filter((s) => s.piece.start < end && s.piece.end > start).sort(byMarking);
    runs.push({ start, end, pieces: carried.map((s) => s.index), mark: carried[0]?.piece.verdict ?? null });
  }
  return runs;
}

/** The lines of the text with their runs over the pieces that are not empty and not of a hidden verdict. */
export function codeLines(text: string, pieces: readonly Piece[], hidden: ReadonlySet<Verdict>): CodeLine[] {
  const shown = pieces
    .map((piece, index) => ({ piece, index }))
    .filter(({ piece }) => piece.end > piece.start && !hidden.has(piece.verdict))
    .sort((a, b) => a.piece.start - b.piece.start);
  let next = 0;
  let open: ShownPiece[] = [];
  return lineBounds(text).map(({ start: u, end: y }, i) => {
    while (next < shown.length && shown[next].piece.start < y) open.push(shown[next++]);
    open = open.filter((s) => s.piece.end > u);
    return { number: i + 1, start: u, end: y, runs: lineRuns(u, y, open) };
  });
}

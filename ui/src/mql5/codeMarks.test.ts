import { describe, expect, it } from "vitest";
import { codeLines } from "./codeMarks";
import type { Piece, Verdict } from "./translation";

const piece = (verdict: Verdict, start: number, end: number): Piece => ({
  verdict,
  group: "entry",
  title: `${verdict} ${start}-${end}`,
  detail: "",
  start,
  end,
  line: 1,
});

const none = new Set<Verdict>();

/** Each line as its runs' texts with their marks. */
const marked = (text: string, pieces: Piece[], hidden: ReadonlySet<Verdict> = none) =>
  codeLines(text, pieces, hidden).map((line) => line.runs.map((r) => [text.slice(r.start, r.end), r.mark]));

describe("codeLines", () => {
  it("marks a run by its shortest covering piece and lists the covering pieces shortest first", () => {
    const lines = codeLines("abcdefghij", [piece("different", 0, 10), piece("exact", 3, 7)], none);
    expect(lines[0].runs).toEqual([
      { start: 0, end: 3, pieces: [0], mark: "different" },
      { start: 3, end: 7, pieces: [1, 0], mark: "exact" },
      { start: 7, end: 10, pieces: [0], mark: "different" },
    ]);
  });

  it.each([
    ["exact", "unsupported", "unsupported"],
    ["unsupported", "different", "unsupported"],
    ["exact", "different", "different"],
    ["ignored", "exact", "exact"],
  ] as const)("on equal lengths, %s and %s mark %s", (first, second, mark) => {
    const [line] = codeLines("buy();", [piece(first, 0, 5), piece(second, 0, 5)], none);
    expect(line.runs[0].mark).toBe(mark);
    expect(line.runs[0].pieces[0]).toBe(mark === first ? 0 : 1);
  });

  it("splits at line feeds, leaves out the carriage return before one, and marks each line's share of a span", () => {
    const text = "int a;\r\nif(a>1)\n  buy();\n";
    expect(marked(text, [piece("different", 4, 12), piece("exact", 18, 23)])).toEqual([
      [
        ["int ", null],
        ["a;", "different"],
      ],
      [
        ["if(a", "different"],
        [">1)", null],
      ],
      [
        ["  ", null],
        ["buy()", "exact"],
        [";", null],
      ],
      [],
    ]);
    expect(codeLines(text, [], none).map((l) => [l.number, l.start, l.end])).toEqual([
      [1, 0, 6],
      [2, 8, 15],
      [3, 16, 24],
      [4, 25, 25],
    ]);
  });

  it("keeps a lone carriage return inside its line", () => {
    expect(marked("a\rb", [piece("exact", 2, 3)])).toEqual([
      [
        ["a\r", null],
        ["b", "exact"],
      ],
    ]);
  });

  it("marks neither empty pieces nor pieces of hidden verdicts", () => {
    const pieces = [piece("exact", 2, 2), piece("ignored", 0, 3), piece("different", 4, 6)];
    expect(marked("abc def", pieces, new Set(["ignored", "different"]))).toEqual([[["abc def", null]]]);
    expect(marked("abc def", pieces, new Set(["different"]))).toEqual([
      [
        ["abc", "ignored"],
        [" def", null],
      ],
    ]);
  });

  it("counts positions in UTF-16 units, as the core sends them", () => {
    expect(marked("a😀b", [piece("unsupported", 3, 4)])).toEqual([
      [
        ["a😀", null],
        ["b", "unsupported"],
      ],
    ]);
  });

  it("keeps each piece's index in the answer whatever the order of starts", () => {
    const lines = codeLines("x\ny\nz", [piece("exact", 4, 5), piece("different", 0, 3)], none);
    expect(lines.map((l) => l.runs.map((r) => r.pieces))).toEqual([[[1]], [[1]], [[0]]]);
  });
});

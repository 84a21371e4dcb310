// The answer of `mql5_translate` as the page reads it, with the page's words for its verdicts and
// groups, and the command itself.
//   const result = await translateMql5(source, 0.00001);
//   verdictRank[result.pieces[0].verdict];   // 3 for "unsupported"
import { invoke } from "../shell/ipc";
import type { GraphDocument } from "../shared/graphDocument";

export type Verdict = "exact" | "different" | "unsupported" | "ignored";
export type PieceGroup = "structure" | "indicator" | "entry" | "exit" | "risk";

/** One finding over the source; `start` and `end` are UTF-16 positions into the text as sent. */
export interface Piece {
  verdict: Verdict;
  group: PieceGroup;
  title: string;
  detail: string;
  start: number;
  end: number;
  line: number;
}

export interface TranslationSummary {
  exact: number;
  different: number;
  unsupported: number;
  ignored: number;
  headline: string;
  entry: string | null;
  exit: string | null;
  timeframe: string | null;
}

export interface DecidedInput {
  name: string;
  value: string;
  line: number;
}

export interface Mql5Translation {
  kind: "expert" | "indicator" | "script" | "unknown";
  pieces: Piece[];
  summary: TranslationSummary;
  graph: GraphDocument | null;
  decidedInputs: DecidedInput[];
  usesPoints: boolean;
  rebuilt: string[];
}

/** Which verdict colours code that several pieces cover: the highest wins. */
export const verdictRank: Record<Verdict, number> = { unsupported: 3, different: 2, exact: 1, ignored: 0 };

/** The verdict buttons, in their order. */
export const verdictButtons: readonly { verdict: Verdict; label: string; hint: string }[] = [
  { verdict: "exact", label: "Same", hint: "VELMAR computes the same thing" },
  { verdict: "different", label: "With a difference", hint: "VELMAR builds it and says what differs" },
  { verdict: "unsupported", label: "No equivalent", hint: "VELMAR cannot build it and leaves it out" },
  { verdict: "ignored", label: "Not needed", hint: "MetaTrader bookkeeping VELMAR does not need" },
];

export const verdictLabel = Object.fromEntries(verdictButtons.map((b) => [b.verdict, b.label])) as Record<Verdict, string>;

/** The sections of the piece list, in their order. */
export const pieceSections: readonly { group: PieceGroup; heading: string }[] = [
  { group: "entry", heading: "Entry conditions" },
  { group: "exit", heading: "Exit conditions" },
  { group: "indicator", heading: "Indicators" },
  { group: "risk", heading: "Risk and size" },
  { group: "structure", heading: "Structure" },
];

/** Reads and translates MQL5 source; rejects with the core's text. */
export const translateMql5 = (source: string, point: number | null) =>
  invoke<Mql5Translation>("mql5_translate", { source, point });

import { useMemo } from "react";
import { useStore } from "zustand";
import { CodePane } from "./CodePane";
import { codeLines } from "./codeMarks";
import { FindingsReport } from "./FindingsReport";
import { PieceTooltipView } from "./PieceTooltipView";
import type { ReaderState, ReaderStore } from "./readerStore";

const selectSource = (s: ReaderState) => s.source;
const selectResult = (s: ReaderState) => s.result;
const selectHidden = (s: ReaderState) => s.hidden;

/** The code with its findings marked, beside the report of what was found. */
export function ResultView({ reader }: { reader: ReaderStore }) {
  const source = useStore(reader, selectSource);
  const result = useStore(reader, selectResult);
  const hidden = useStore(reader, selectHidden);
  const lines = useMemo(() => codeLines(source, result?.pieces ?? [], hidden), [source, result, hidden]);
  if (!result) return null;
  return (
    <div className="mql5-result">
      <CodePane reader={reader} source={source} lines={lines} />
      <FindingsReport reader={reader} result={result} />
      <PieceTooltipView reader={reader} pieces={result.pieces} />
    </div>
  );
}

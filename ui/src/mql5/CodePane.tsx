import { memo, type PointerEvent } from "react";
import { useStore } from "zustand";
import type { CodeLine, CodeRun } from "./codeMarks";
import { lineId, pieceId } from "./elementIds";
import type { PieceTooltip, ReaderState, ReaderStore } from "./readerStore";

const selectActive = (s: ReaderState) => s.active;

/** Marks appear line by line, the last of them 600 ms after the first. */
const markDelayMs = (line: number) => Math.min(2 * line, 600);

const TOOLTIP_WIDTH_ROOM = 380;
const TOOLTIP_HEIGHT_ROOM = 140;

/** Under the run, kept inside the window. */
function tooltipUnder(target: Element, pieces: number[]): PieceTooltip {
  const box = target.getBoundingClientRect();
  return {
    pieces,
    left: Math.min(box.left, window.innerWidth - TOOLTIP_WIDTH_ROOM),
    top: Math.min(box.bottom + 6, window.innerHeight - TOOLTIP_HEIGHT_ROOM),
  };
}

interface LineProps {
  source: string;
  line: CodeLine;
  /** The active piece when one of this line's runs carries it, else null (so other lines keep their render). */
  active: number | null;
  reader: ReaderStore;
}

function Run({ source, run, line, active, reader }: LineProps & { run: CodeRun }) {
  const text = source.slice(run.start, run.end);
  if (run.mark === null) return <>{text}</>;
  const { setTooltip, activate } = reader.getState();
  const classes = `mql5-mark is-${run.mark}${active !== null && run.pieces.includes(active) ? " is-active" : ""}`;
  return (
    <span
      className={classes}
      style={{ animationDelay: `${markDelayMs(line.number)}ms` }}
      onPointerEnter={(e: PointerEvent) => setTooltip(tooltipUnder(e.currentTarget, run.pieces))}
      onClick={() => {
        activate(run.pieces[0]);
        document.getElementById(pieceId(run.pieces[0]))?.scrollIntoView({ block: "nearest" });
      }}
    >
      {text}
    </span>
  );
}

const LineView = memo(function LineView(props: LineProps) {
  const { line } = props;
  return (
    <div className="mql5-line" id={lineId(line.number)}>
      <span className="mql5-line-number" aria-hidden="true">
        {line.number}
      </span>
      <span className="mql5-line-text">
        {line.runs.map((run) => (
          <Run key={run.start} {...props} run={run} />
        ))}
      </span>
    </div>
  );
});

/** The source, line by line, with the shown findings marked by their verdict. */
export function CodePane({ reader, source, lines }: { reader: ReaderStore; source: string; lines: CodeLine[] }) {
  const active = useStore(reader, selectActive);
  const hide = () => reader.getState().setTooltip(null);
  return (
    <section className="mql5-code" aria-label="Code with findings" onPointerLeave={hide} onWheel={hide}>
      {lines.map((line) => (
        <LineView
          key={line.number}
          source={source}
          line={line}
          reader={reader}
          active={active !== null && line.runs.some((r) => r.pieces.includes(active)) ? active : null}
        />
      ))}
    </section>
  );
}

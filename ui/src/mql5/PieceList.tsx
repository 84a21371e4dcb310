import { useStore } from "zustand";
import { lineId, pieceId } from "./elementIds";
import { listedSections } from "./listedPieces";
import type { ReaderState, ReaderStore } from "./readerStore";
import { verdictLabel, type Piece } from "./translation";

const selectHidden = (s: ReaderState) => s.hidden;
const selectActive = (s: ReaderState) => s.active;

/** The shown findings by section; a click highlights one and brings its line into view. */
export function PieceList({ reader, pieces }: { reader: ReaderStore; pieces: readonly Piece[] }) {
  const hidden = useStore(reader, selectHidden);
  const active = useStore(reader, selectActive);
  const sections = listedSections(pieces, hidden);
  if (sections.length === 0) return <p className="mql5-hint">No findings to show.</p>;
  return (
    <div className="mql5-pieces">
      {sections.map(({ heading, items }) => (
        <section key={heading} className="mql5-section" aria-label={heading}>
          <h3>{heading}</h3>
          <ul>
            {items.map(({ piece, index }) => (
              <li key={index}>
                <button
                  type="button"
                  id={pieceId(index)}
                  className={`mql5-piece is-${piece.verdict}${index === active ? " is-active" : ""}`}
                  onClick={() => {
                    reader.getState().activate(index);
                    document.getElementById(lineId(piece.line))?.scrollIntoView({ block: "center" });
                  }}
                >
                  <span className="mql5-piece-meta">
                    Line {piece.line} · {verdictLabel[piece.verdict]}
                  </span>
                  <strong className="mql5-piece-title">{piece.title}</strong>
                  <span className="mql5-piece-detail">{piece.detail}</span>
                </button>
              </li>
            ))}
          </ul>
        </section>
      ))}
    </div>
  );
}

import { useStore } from "zustand";
import type { ReaderState, ReaderStore } from "./readerStore";
import type { Piece } from "./translation";

const selectTooltip = (s: ReaderState) => s.tooltip;

const TOOLTIP_PIECES = 3;

/** The title and detail of the first pieces under the pointer, below the hovered run. */
export function PieceTooltipView({ reader, pieces }: { reader: ReaderStore; pieces: readonly Piece[] }) {
  const tooltip = useStore(reader, selectTooltip);
  if (!tooltip) return null;
  return (
    <div className="mql5-tooltip" role="tooltip" style={{ left: tooltip.left, top: tooltip.top }}>
      {tooltip.pieces.slice(0, TOOLTIP_PIECES).map((index) => (
        <div key={index} className={`mql5-tooltip-piece is-${pieces[index].verdict}`}>
          <strong>{pieces[index].title}</strong>
          <span>{pieces[index].detail}</span>
        </div>
      ))}
    </div>
  );
}

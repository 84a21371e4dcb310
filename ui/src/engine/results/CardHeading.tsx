import type { ReactNode } from "react";
import { toneClass, toneOf } from "./resultFormat";

/** A card's heading with its note beside it. */
export function CardHeading({ title, note }: { title: string; note?: string }) {
  return (
    <header className="run-card-heading">
      <h3>{title}</h3>
      {note && <span className="run-card-note">{note}</span>}
    </header>
  );
}

/** A table cell's main text with a small note on its own line. */
export function Noted({ children, note, title }: { children: ReactNode; note?: string; title?: string }) {
  return (
    <>
      <span className="run-cell-main">{children}</span>
      {note && (
        <span className="run-cell-note" title={title}>
          {note}
        </span>
      )}
    </>
  );
}

/** Gain at zero or above, loss below: the colour of a return that is always shown with its sign. */
export const returnTone = (v: number | null | undefined): string =>
  typeof v === "number" && Number.isFinite(v) ? (v >= 0 ? "is-gain" : "is-loss") : "";

/** Gain above zero, loss below, none at zero. */
export const signTone = (v: number | null | undefined): string => toneClass(toneOf(v));

import { useEffect, useRef, useState } from "react";
import { useStore } from "zustand";
import "../shared/Dialog.css";
import type { GraphDocument } from "../shared/graphDocument";
import { PasteView } from "./PasteView";
import { createReaderStore, type ReaderState } from "./readerStore";
import { ResultView } from "./ResultView";
import { translateMql5 } from "./translation";
import "./Mql5ReaderDialog.css";

export interface Mql5ReaderDialogProps {
  onClose: () => void;
  onBuild: (name: string, graph: GraphDocument) => Promise<void>;
}

const selectHasResult = (s: ReaderState) => s.result !== null;
const selectError = (s: ReaderState) => s.error;
const selectBusy = (s: ReaderState) => s.busy;
const selectEditCode = (s: ReaderState) => s.editCode;

/** Escape closes the dialog wherever the focus is, before any other handler sees it. */
function useEscapeCloses(onClose: () => void) {
  const close = useRef(onClose);
  close.current = onClose;
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== "Escape") return;
      e.preventDefault();
      e.stopImmediatePropagation();
      close.current();
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, []);
}

/** The modal in which MQL5 code is pasted or opened, read by the core, and built as a new environment. */
export function Mql5ReaderDialog({ onClose, onBuild }: Mql5ReaderDialogProps) {
  const [reader] = useState(() => createReaderStore({ translate: translateMql5, build: onBuild, close: onClose }));
  const hasResult = useStore(reader, selectHasResult);
  const error = useStore(reader, selectError);
  const busy = useStore(reader, selectBusy);
  const editCode = useStore(reader, selectEditCode);
  const box = useRef<HTMLDivElement>(null);
  useEscapeCloses(onClose);
  useEffect(() => () => reader.getState().dispose(), [reader]);
  useEffect(() => {
    if (hasResult && !box.current?.contains(document.activeElement)) box.current?.focus();
  }, [hasResult]);

  return (
    <div className="dialog-backdrop" onPointerDown={(e) => e.target === e.currentTarget && onClose()}>
      <div className="dialog mql5-reader" role="dialog" aria-modal="true" aria-label="Read MQL5 code" aria-busy={busy} tabIndex={-1} ref={box}>
        <header className="dialog-header">
          <h2>Read MQL5 code</h2>
          <div className="mql5-header-actions">
            {hasResult && (
              <button type="button" className="mql5-button" disabled={busy} onClick={editCode}>
                Edit code
              </button>
            )}
            <button type="button" className="dialog-close" aria-label="Close Read MQL5 code" onClick={onClose}>
              ×
            </button>
          </div>
        </header>
        {error !== null && (
          <p className="mql5-error" role="alert">
            {error}
          </p>
        )}
        <div className="mql5-body">{hasResult ? <ResultView reader={reader} /> : <PasteView reader={reader} />}</div>
      </div>
    </div>
  );
}

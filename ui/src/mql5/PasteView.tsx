import { useRef } from "react";
import { useStore } from "zustand";
import type { ReaderState, ReaderStore } from "./readerStore";

const selectSource = (s: ReaderState) => s.source;
const selectBusy = (s: ReaderState) => s.busy;

const ACCEPTED_FILES = ".mq5,.mq4,.mqh,.txt";

/** The code to read: typed or pasted into the text area, or opened from a file (read at once). */
export function PasteView({ reader }: { reader: ReaderStore }) {
  const source = useStore(reader, selectSource);
  const busy = useStore(reader, selectBusy);
  const fileInput = useRef<HTMLInputElement>(null);
  const { setSource, openFile, translate } = reader.getState();

  return (
    <div className="mql5-paste">
      <textarea
        className="mql5-source"
        aria-label="MQL5 code"
        autoFocus
        spellCheck={false}
        wrap="off"
        placeholder="Paste the code of an Expert Advisor here, or open its .mq5 file."
        value={source}
        readOnly={busy}
        onChange={(e) => setSource(e.target.value)}
      />
      <p className="mql5-note">
        VELMAR reads the code and never runs it. It follows OnTick to every order, with the inputs at their default values, and
        tells you which pieces it can build as nodes. Included files are not opened.
      </p>
      <div className="mql5-actions">
        <button type="button" className="mql5-button" disabled={busy} onClick={() => fileInput.current?.click()}>
          Open .mq5 file
        </button>
        <input
          ref={fileInput}
          type="file"
          hidden
          accept={ACCEPTED_FILES}
          aria-label="Open an MQL5 file"
          onChange={(e) => {
            const file = e.target.files?.[0];
            e.target.value = "";
            if (file) void openFile(file);
          }}
        />
        <button type="button" className="mql5-button is-primary" disabled={busy || source.trim() === ""} onClick={() => void translate()}>
          {busy ? "Reading" : "Read code"}
        </button>
      </div>
    </div>
  );
}

import { useEffect, useRef } from "react";
import type { ImportSpec } from "../../api/engineCommands";
import { FileButton } from "../view/FileButton";
import type { ChosenFile } from "../view/fileText";
import "./CsvImport.css";

export interface CsvImportDialogProps {
  open: boolean;
  spec: ImportSpec;
  busy: boolean;
  error: string | null;
  onChange: <K extends keyof ImportSpec>(key: K, value: ImportSpec[K]) => void;
  onFile: (file: ChosenFile) => void;
  onClose: () => void;
}

type TextKey = "symbol" | "venue" | "baseCurrency" | "quoteCurrency" | "source";

const textFields: { label: string; key: TextKey; maxLength: number }[] = [
  { label: "Symbol", key: "symbol", maxLength: 32 },
  { label: "Declared venue", key: "venue", maxLength: 80 },
  { label: "Base / volume currency", key: "baseCurrency", maxLength: 16 },
  { label: "Quote currency", key: "quoteCurrency", maxLength: 16 },
  { label: "Declared source", key: "source", maxLength: 200 },
];

const intervals: [number, string][] = [
  [60, "1 minute"],
  [300, "5 minutes"],
  [900, "15 minutes"],
  [1800, "30 minutes"],
  [3600, "1 hour"],
  [14400, "4 hours"],
  [86400, "1 day"],
];

const formats: [ImportSpec["timestampFormat"], string][] = [
  ["rfc3339", "RFC3339 UTC"],
  ["unix_millis", "Unix milliseconds"],
];

/** The modal in which the user describes a CSV file and picks it; the Engine view imports it. */
export function CsvImportDialog({ open, spec, busy, error, onChange, onFile, onClose }: CsvImportDialogProps) {
  const dialog = useRef<HTMLDialogElement>(null);

  useEffect(() => {
    const el = dialog.current;
    if (!el) return;
    if (open && !el.open) el.showModal();
    if (!open && el.open) el.close();
  }, [open]);

  return (
    <dialog
      ref={dialog}
      className="csv-import-dialog"
      aria-label="Import a CSV file"
      onCancel={(e) => {
        e.preventDefault();
        onClose();
      }}
      onClose={() => open && onClose()}
      onKeyDown={(e) => e.key === "Escape" && e.stopPropagation()}
    >
      <header className="csv-import-header">
        <h2>Import a CSV file</h2>
        <button type="button" className="csv-import-close" aria-label="Close import" onClick={onClose}>
          Close
        </button>
      </header>
      <div className="csv-import" role="group" aria-label="Own CSV">
        <fieldset className="hud-fields" disabled={busy}>
          {textFields.map((f) => (
            <label key={f.key}>
              {f.label}
              <input
                aria-label={f.label}
                maxLength={f.maxLength}
                spellCheck={false}
                autoComplete="off"
                value={spec[f.key]}
                onChange={(e) => onChange(f.key, e.target.value)}
              />
            </label>
          ))}
          <label>
            Interval
            <select
              aria-label="CSV interval"
              value={spec.intervalSeconds}
              onChange={(e) => onChange("intervalSeconds", Number(e.target.value))}
            >
              {intervals.map(([seconds, label]) => (
                <option key={seconds} value={seconds}>
                  {label}
                </option>
              ))}
            </select>
          </label>
          <label>
            Timestamp format
            <select
              aria-label="CSV timestamp format"
              value={spec.timestampFormat}
              onChange={(e) => onChange("timestampFormat", e.target.value as ImportSpec["timestampFormat"])}
            >
              {formats.map(([value, label]) => (
                <option key={value} value={value}>
                  {label}
                </option>
              ))}
            </select>
          </label>
          <FileButton className="tb-run csv-import-choose" inputLabel="Import CSV file" onFile={onFile}>
            {busy ? "Importing…" : "Choose CSV file"}
          </FileButton>
        </fieldset>
      </div>
      <p className="csv-import-hint">
        UTF-8 with columns timestamp,open,high,low,close,volume. Closed UTC candles, up to 20 MiB or 100,000 rows. Invalid
        rows and gaps are rejected. The dataset then appears under Your data in the market list.
      </p>
      {error && (
        <p className="csv-run-error" role="alert">
          {error}
        </p>
      )}
    </dialog>
  );
}

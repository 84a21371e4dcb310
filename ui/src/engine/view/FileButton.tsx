import { useRef, type ReactNode } from "react";
import type { ChosenFile } from "./fileText";

export interface FileButtonProps {
  className: string;
  /** The accessible name of the hidden file input. */
  inputLabel: string;
  disabled?: boolean;
  onFile: (file: ChosenFile) => void;
  children: ReactNode;
}

/** A button that opens a CSV file chooser; the input is emptied after each choice, so the same file counts again. */
export function FileButton({ className, inputLabel, disabled, onFile, children }: FileButtonProps) {
  const input = useRef<HTMLInputElement>(null);
  return (
    <>
      <button type="button" className={className} disabled={disabled} onClick={() => input.current?.click()}>
        {children}
      </button>
      <input
        ref={input}
        type="file"
        accept=".csv,text/csv"
        hidden
        aria-label={inputLabel}
        disabled={disabled}
        onChange={(e) => {
          const file = e.target.files?.[0];
          e.target.value = "";
          if (file) onFile(file);
        }}
      />
    </>
  );
}

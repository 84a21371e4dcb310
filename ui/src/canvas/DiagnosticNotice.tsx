import { WarningIcon } from "../shared/icons";
import type { Diagnostic } from "./diagnostics";

export interface DiagnosticNoticeProps {
  diagnostic: Diagnostic;
  /** Given for messages the user can dismiss. */
  onDismiss?: () => void;
}

/** A refusal in plain words, with the core's own text under "Technical details". */
export function DiagnosticNotice({ diagnostic, onDismiss }: DiagnosticNoticeProps) {
  return (
    <div className="diagnostic-notice" role="alert">
      <WarningIcon className="diagnostic-icon" />
      <div className="diagnostic-body">
        <strong className="diagnostic-title">{diagnostic.title}</strong>
        <p className="diagnostic-advice">{diagnostic.advice}</p>
        <details className="diagnostic-details">
          <summary>Technical details</summary>
          <pre>{diagnostic.text}</pre>
        </details>
      </div>
      {onDismiss && (
        <button type="button" className="diagnostic-dismiss" aria-label="Dismiss connection message" onClick={onDismiss}>
          ×
        </button>
      )}
    </div>
  );
}

import { useRef, type ReactNode } from "react";
import { useAnchoredPopup } from "../../shared/useAnchoredPopup";

export interface ToolbarPopoverProps {
  label: string;
  summary: ReactNode;
  className: string;
  open: boolean;
  onOpen: (open: boolean) => void;
  children: ReactNode;
}

/** A disclosure of the toolbar: a pill that opens a small panel; Escape closes it and returns to the pill. */
export function ToolbarPopover({ label, summary, className, open, onOpen, children }: ToolbarPopoverProps) {
  const pill = useRef<HTMLElement>(null);
  const panel = useRef<HTMLDivElement>(null);
  useAnchoredPopup(pill, panel, open);
  return (
    <details
      className={`tb-pop ${className}`}
      open={open}
      onKeyDown={(e) => {
        if (e.key !== "Escape" || !open) return;
        e.stopPropagation();
        onOpen(false);
        pill.current?.focus();
      }}
    >
      <summary
        className="tb-pill"
        aria-label={label}
        ref={pill}
        onClick={(e) => {
          e.preventDefault();
          onOpen(!open);
        }}
      >
        {summary}
      </summary>
      {open && (
        <div className="tb-panel" role="group" aria-label={`${label} options`} ref={panel}>
          {children}
        </div>
      )}
    </details>
  );
}

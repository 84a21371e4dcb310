import type { ReactNode } from "react";
import "./pairsViews.css";

export interface TerminalPanelProps {
  title: ReactNode;
  aside?: ReactNode;
  className?: string;
  label?: string;
  children?: ReactNode;
  /** The panel's morph name while a theme change glides the terminal. */
  morph?: string;
}

/** A titled panel of the single chart view. */
export function TerminalPanel({ title, aside, className, label, children, morph }: TerminalPanelProps) {
  return (
    <section className={`terminal-panel${className ? ` ${className}` : ""}`} aria-label={label ?? (typeof title === "string" ? title : undefined)} data-morph={morph}>
      <header className="terminal-panel-header">
        <h3 className="terminal-panel-title terminal-title">{title}</h3>
        {aside != null && <div className="terminal-panel-aside">{aside}</div>}
      </header>
      <div className="terminal-panel-body">{children}</div>
    </section>
  );
}

import { useRef, type ReactNode } from "react";
import { useLeafFrame } from "./leafFrame";
import "./blockBoard.css";

export interface BlockFrameProps {
  name: string;
  title?: ReactNode;
  aside?: ReactNode;
  className?: string;
  label?: string;
  /** A chart leaf that shows an item. */
  hasItem?: boolean;
  children?: ReactNode;
}

function closeLabel(kind: "chart" | "block", name: string, hasItem: boolean): string {
  if (kind === "block") return `Close ${name}`;
  return hasItem ? `Clear ${name}, keeping its space` : "Remove this empty chart space";
}

/** The frame of a board leaf: a title bar to drag it by, a close button, the body and the drop indicator. */
export function BlockFrame({ name, title, aside, className, label, hasItem = false, children }: BlockFrameProps) {
  const leaf = useLeafFrame();
  const frame = useRef<HTMLElement>(null);
  const kind = leaf?.kind ?? "block";
  const classes = ["block-frame", kind === "chart" ? "is-chart-block" : "", leaf?.active ? "is-active" : "", className ?? ""].filter(Boolean).join(" ");
  const close = closeLabel(kind, name, hasItem);
  return (
    <section
      ref={frame}
      className={classes}
      aria-label={label ?? name}
      data-leaf-id={leaf?.id}
      onPointerDown={kind === "chart" ? () => leaf?.activate() : undefined}
    >
      <header
        className="block-frame-header"
        title="Drag the title to move this block"
        draggable={leaf !== null}
        onDragStart={(e) => leaf?.dragStart(e, frame.current)}
      >
        <span className="block-frame-heading">
          <span className="block-frame-title terminal-title">{title ?? name}</span>
          {aside != null && <span className="block-frame-aside">{aside}</span>}
        </span>
        {leaf?.closable && (
          <button
            type="button"
            className="block-frame-close"
            aria-label={close}
            title={close}
            draggable={false}
            onPointerDown={(e) => e.stopPropagation()}
            onClick={leaf.close}
          >
            ×
          </button>
        )}
      </header>
      <div className="block-frame-body">
        <div className="block-frame-content">{children}</div>
      </div>
      {leaf?.indicator && <div className={`block-drop is-${leaf.indicator}`} aria-hidden="true" />}
    </section>
  );
}

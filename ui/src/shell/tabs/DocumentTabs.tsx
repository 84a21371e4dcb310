import type { SaveStatus } from "../../shared/graphDocument";
import { SAVE_STATUS_TEXT } from "./saveStatusText";
import "./DocumentTabs.css";

export interface DocumentTabsProps {
  tabs: { id: string; label: string }[];
  activeId: string | null;
  status: SaveStatus;
  onActivate: (id: string) => void;
  onClose: (id: string) => void;
}

/** The open environments above the canvas, with the open one's save status. */
export function DocumentTabs({ tabs, activeId, status, onActivate, onClose }: DocumentTabsProps) {
  return (
    <div className="document-tabs">
      <div className="document-tabs-list" aria-label="Open tabs">
        {tabs.map((tab) => {
          const active = tab.id === activeId;
          return (
            <div key={tab.id} className={active ? "document-tab is-active" : "document-tab"}>
              <button
                type="button"
                className="document-tab-label"
                title={tab.label}
                aria-current={active ? "page" : undefined}
                onClick={() => onActivate(tab.id)}
              >
                {tab.label}
              </button>
              <button
                type="button"
                className="document-tab-close"
                aria-label={`Close ${tab.label}`}
                title="Close tab"
                onClick={() => onClose(tab.id)}
              >
                ×
              </button>
            </div>
          );
        })}
      </div>
      <span
        className={`save-status is-${status.state}`}
        title={status.state === "error" ? status.message : undefined}
      >
        {SAVE_STATUS_TEXT[status.state]}
      </span>
    </div>
  );
}

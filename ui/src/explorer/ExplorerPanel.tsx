import { useStore } from "zustand";
import { NewEnvironmentIcon, NewFolderIcon } from "../shared/icons";
import type { ExplorerStore } from "./explorerStore";

const selectError = (s: { error: string | null }) => s.error;

/** The Explorer view: its header is the grip by which the panel floats. The tree comes with the explorer's own work. */
export function ExplorerPanel({ explorer }: { explorer: ExplorerStore }) {
  const error = useStore(explorer, selectError);
  const create = (kind: "folder" | "environment") => void explorer.getState().create(kind);
  return (
    <div className="explorer-panel">
      <div className="explorer-header">
        <span className="explorer-title">Explorer</span>
        <button type="button" className="icon-button" aria-label="New folder" title="New folder" onClick={() => create("folder")}>
          <NewFolderIcon />
        </button>
        <button type="button" className="icon-button" aria-label="New environment" title="New environment" onClick={() => create("environment")}>
          <NewEnvironmentIcon />
        </button>
      </div>
      {error && <p className="explorer-error">{error}</p>}
    </div>
  );
}

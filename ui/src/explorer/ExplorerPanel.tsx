import { useMemo, useState, type DragEvent } from "react";
import { useStore } from "zustand";
import { NewEnvironmentIcon, NewFolderIcon } from "../shared/icons";
import { buildTreeRows } from "./explorerTree";
import type { ExplorerModel, ExplorerStore } from "./explorerStore";
import { ExplorerRow, ITEM_DRAG_TYPE, type RowActions } from "./ExplorerRow";
import { canDrop } from "./placement";
import "./ExplorerPanel.css";

const selectItems = (s: ExplorerModel) => s.items;
const selectExpanded = (s: ExplorerModel) => s.expanded;
const selectOpenId = (s: ExplorerModel) => s.openId;
const selectSelectedId = (s: ExplorerModel) => s.selectedId;
const selectRenamingId = (s: ExplorerModel) => s.renamingId;
const selectLoaded = (s: ExplorerModel) => s.loaded;
const selectError = (s: ExplorerModel) => s.error;

/** The drop mark: a folder's id, the top level, or nothing. */
type DropMark = { folder: string | null } | null;

function acceptDrag(e: DragEvent) {
  e.preventDefault();
  e.dataTransfer.dropEffect = "move";
}

/** Moves the dragged item into the folder (null: the top level) when the drop rules allow it. */
function dropInto(explorer: ExplorerStore, e: DragEvent, folder: string | null) {
  e.preventDefault();
  const id = e.dataTransfer.getData(ITEM_DRAG_TYPE);
  if (canDrop(explorer.getState().items, id, folder)) void explorer.getState().move(id, folder);
}

/** The explorer tree with its header; the header is the grip by which the panel floats. */
export function ExplorerPanel({ explorer }: { explorer: ExplorerStore }) {
  const items = useStore(explorer, selectItems);
  const expanded = useStore(explorer, selectExpanded);
  const openId = useStore(explorer, selectOpenId);
  const selectedId = useStore(explorer, selectSelectedId);
  const renamingId = useStore(explorer, selectRenamingId);
  const loaded = useStore(explorer, selectLoaded);
  const error = useStore(explorer, selectError);
  const [askingId, setAskingId] = useState<string | null>(null);
  const [mark, setMark] = useState<DropMark>(null);

  const rows = useMemo(() => buildTreeRows(items, expanded, openId), [items, expanded, openId]);

  const [actions] = useState<RowActions>(() => ({
    click({ item }) {
      const model = explorer.getState();
      if (item.kind === "folder") {
        model.select(item.id);
        model.toggle(item.id);
      } else {
        model.open(item.id);
      }
    },
    startRename: (id) => explorer.getState().startRename(id),
    rename: (id, text) => void explorer.getState().rename(id, text),
    ask: setAskingId,
    remove: (id) => void explorer.getState().remove(id),
    dragOverFolder(e, folder) {
      e.stopPropagation();
      acceptDrag(e);
      setMark((m) => (m?.folder === folder ? m : { folder }));
    },
    dropOnFolder(e, folder) {
      e.stopPropagation();
      setMark(null);
      dropInto(explorer, e, folder);
    },
    dragEnd: () => setMark(null),
  }));
  const create = (kind: "folder" | "environment") => void explorer.getState().create(kind);
  const markedTop = mark !== null && mark.folder === null;

  return (
    <nav className="explorer-panel" aria-label="Explorer">
      <div className="explorer-header">
        <span className="explorer-title">Explorer</span>
        <button type="button" className="icon-button" aria-label="New folder" title="New folder" onClick={() => create("folder")}>
          <NewFolderIcon />
        </button>
        <button type="button" className="icon-button" aria-label="New environment" title="New environment" onClick={() => create("environment")}>
          <NewEnvironmentIcon />
        </button>
      </div>
      {error && (
        <div className="explorer-alert" role="alert">
          <span className="explorer-error">{error}</span>
          <button type="button" className="explorer-alert-close" aria-label="Close" onClick={() => explorer.getState().dismissError()}>
            ×
          </button>
        </div>
      )}
      <div
        className={markedTop ? "explorer-tree is-drop-target" : "explorer-tree"}
        role="tree"
        aria-label="Folders and environments"
        onClick={(e) => {
          if (e.target === e.currentTarget) explorer.getState().select(null);
        }}
        onDragOver={(e) => {
          acceptDrag(e);
          setMark((m) => (m !== null && m.folder === null ? m : { folder: null }));
        }}
        onDragLeave={(e) => {
          const to = e.relatedTarget;
          if (e.target === e.currentTarget && !(to instanceof Node && e.currentTarget.contains(to))) setMark(null);
        }}
        onDrop={(e) => {
          setMark(null);
          dropInto(explorer, e, null);
        }}
      >
        {rows.map((row) => (
          <ExplorerRow
            key={row.item.id}
            row={row}
            selected={row.item.id === selectedId}
            expanded={expanded.has(row.item.id)}
            renaming={row.item.id === renamingId}
            asking={row.item.id === askingId}
            dropTarget={mark?.folder === row.item.id}
            actions={actions}
          />
        ))}
        {loaded && rows.length === 0 && !error && <p className="explorer-empty">No environments yet. Create one with the buttons above.</p>}
      </div>
    </nav>
  );
}

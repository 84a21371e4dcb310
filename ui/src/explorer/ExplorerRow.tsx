import { memo, useRef, type CSSProperties, type DragEvent, type KeyboardEvent, type SyntheticEvent } from "react";
import { ChevronIcon, EnvironmentIcon, FolderIcon, PencilIcon, TrashIcon } from "../shared/icons";
import { DeleteQuestion } from "./DeleteQuestion";
import { TREE, type TreeRow } from "./explorerTree";
import { RenameField } from "./RenameField";
import { TreeGuides } from "./TreeGuides";

export const ITEM_DRAG_TYPE = "application/x-velmar-item";

/** What a row can ask of the panel; one object for the panel's life. */
export interface RowActions {
  click(row: TreeRow): void;
  startRename(id: string | null): void;
  rename(id: string, text: string): void;
  ask(id: string | null): void;
  remove(id: string): void;
  dragOverFolder(e: DragEvent, folderId: string): void;
  dropOnFolder(e: DragEvent, folderId: string): void;
  dragEnd(): void;
}

export interface ExplorerRowProps {
  row: TreeRow;
  selected: boolean;
  expanded: boolean;
  renaming: boolean;
  asking: boolean;
  dropTarget: boolean;
  actions: RowActions;
}

const stay = (e: SyntheticEvent) => e.stopPropagation();

function rowClass({ row, selected, renaming, dropTarget }: ExplorerRowProps, open: boolean): string {
  const classes = ["explorer-row"];
  if (selected) classes.push("is-selected");
  if (open) classes.push("is-open");
  if (row.onPath) classes.push("is-on-path");
  if (row.depth === 0) classes.push("is-root");
  if (dropTarget) classes.push("is-drop-target");
  if (renaming) classes.push("is-renaming");
  return classes.join(" ");
}

function ExplorerRowView(props: ExplorerRowProps) {
  const { row, selected, expanded, renaming, asking, actions } = props;
  const { item, depth } = row;
  const element = useRef<HTMLDivElement>(null);
  const folder = item.kind === "folder";
  const chevron = folder && row.hasChildren;
  const open = !folder && row.onPath;

  const onKeyDown = (e: KeyboardEvent) => {
    if (e.target !== e.currentTarget || renaming) return;
    if (e.key === "F2") actions.startRename(item.id);
    else if (e.key === "Delete") actions.ask(item.id);
    else if (e.key === "Enter") actions.click(row);
    else return;
    e.preventDefault();
  };
  const cancelQuestion = () => {
    actions.ask(null);
    element.current?.focus();
  };
  const style = { paddingLeft: TREE.padding + TREE.indent * depth } as CSSProperties;

  return (
    <div
      ref={element}
      role="treeitem"
      aria-label={item.name}
      aria-level={depth + 1}
      aria-selected={selected}
      aria-expanded={folder ? expanded : undefined}
      tabIndex={0}
      className={rowClass(props, open)}
      style={style}
      draggable={!renaming}
      onDragStart={(e) => {
        e.dataTransfer.setData(ITEM_DRAG_TYPE, item.id);
        e.dataTransfer.effectAllowed = "move";
      }}
      onDragOver={folder ? (e) => actions.dragOverFolder(e, item.id) : undefined}
      onDrop={folder ? (e) => actions.dropOnFolder(e, item.id) : undefined}
      onDragEnd={actions.dragEnd}
      onClick={() => actions.click(row)}
      onDoubleClick={() => actions.startRename(item.id)}
      onKeyDown={onKeyDown}
    >
      {depth > 0 && <TreeGuides guides={row.guides} chevron={chevron} position={row.position} />}
      <span className={expanded ? "explorer-chevron is-expanded" : "explorer-chevron"}>{chevron && <ChevronIcon />}</span>
      <span className="explorer-icon">{folder ? <FolderIcon /> : <EnvironmentIcon />}</span>
      {renaming ? (
        <RenameField name={item.name} onSubmit={(text) => actions.rename(item.id, text)} onCancel={() => actions.startRename(null)} />
      ) : asking ? (
        <DeleteQuestion
          folder={folder}
          onDelete={() => {
            actions.ask(null);
            actions.remove(item.id);
          }}
          onCancel={cancelQuestion}
        />
      ) : (
        <>
          <span className="explorer-name" title={item.name}>
            {item.name}
          </span>
          <span className="explorer-row-actions" onClick={stay} onDoubleClick={stay}>
            <button type="button" className="icon-button" aria-label="Rename" title="Rename (F2)" onClick={() => actions.startRename(item.id)}>
              <PencilIcon />
            </button>
            <button type="button" className="icon-button" aria-label="Delete" title="Delete (Del)" onClick={() => actions.ask(item.id)}>
              <TrashIcon />
            </button>
          </span>
        </>
      )}
    </div>
  );
}

const sameGuides = (a: TreeRow["guides"], b: TreeRow["guides"]) =>
  a.length === b.length && a.every((g, i) => g.shape === b[i].shape && g.active === b[i].active);

/** A row is redrawn only when one of its own inputs changes. */
function sameRow(a: ExplorerRowProps, b: ExplorerRowProps): boolean {
  const r = a.row;
  const s = b.row;
  return (
    r.item === s.item &&
    r.depth === s.depth &&
    r.hasChildren === s.hasChildren &&
    r.onPath === s.onPath &&
    r.position === s.position &&
    sameGuides(r.guides, s.guides) &&
    a.selected === b.selected &&
    a.expanded === b.expanded &&
    a.renaming === b.renaming &&
    a.asking === b.asking &&
    a.dropTarget === b.dropTarget &&
    a.actions === b.actions
  );
}

export const ExplorerRow = memo(ExplorerRowView, sameRow);

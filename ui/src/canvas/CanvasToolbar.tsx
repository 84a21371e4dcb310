import type { CanvasCatalog } from "./catalogView";
import { NodeLibrary } from "./NodeLibrary";

export interface CanvasToolbarProps {
  catalog: CanvasCatalog;
  nodes: number;
  connections: number;
  onAdd: (kind: string) => void;
  onFit: () => void;
  /** Given while the last save failed. */
  onRetrySave?: () => void;
  /** Given while an unsaved draft read at opening waits to be used. */
  onRestoreDraft?: () => void;
}

export function CanvasToolbar({ catalog, nodes, connections, onAdd, onFit, onRetrySave, onRestoreDraft }: CanvasToolbarProps) {
  return (
    <div className="canvas-toolbar" role="toolbar" aria-label="Strategy">
      <div className="canvas-heading">
        <span className="canvas-heading-title">STRATEGY</span>
        <span className="canvas-counts">
          {nodes} nodes · {connections} connections
        </span>
      </div>
      <NodeLibrary catalog={catalog} onAdd={onAdd} />
      <button type="button" className="canvas-tool" onClick={onFit}>
        Fit strategy
      </button>
      {onRetrySave && (
        <button type="button" className="canvas-tool is-danger" onClick={onRetrySave}>
          Retry save
        </button>
      )}
      {onRestoreDraft && (
        <button type="button" className="canvas-tool is-attention" onClick={onRestoreDraft}>
          Restore unsaved draft
        </button>
      )}
    </div>
  );
}

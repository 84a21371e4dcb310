// The Edit, View and Tools commands of the strategy canvas, over the environment's document
// session, and the page-wide clipboard of copied nodes.
import type { AppCommand, MenuName } from "../shell/commands/appCommand";
import { defaultParams } from "../shell/commands/catalog";
import type { CanvasCatalog, KindEntry } from "./catalogView";
import type { GraphDocument, GraphNode } from "../shared/graphDocument";
import { copyNodes, newNode, pasteNodes, removeNodes, type Clipboard, type Point } from "./graphMapping";
import { freePlace, type Box, type Size } from "./nodePlacement";
import type { DocumentSession } from "./session/documentSession";

let clipboard: Clipboard | null = null;

/** The nodes last copied on this page, shared by every environment until the page reloads. */
export const pageClipboard = {
  get: (): Clipboard | null => clipboard,
  set: (next: Clipboard | null) => void (clipboard = next),
};

/** What the commands need of the canvas around them. */
export interface CanvasControls {
  session: DocumentSession;
  catalog: CanvasCatalog;
  /** The canvas point under the centre of the window. */
  centre(): Point;
  /** The boxes of the nodes on the canvas, in canvas units. */
  occupied(): Box[];
  /** The size a new node of the kind is drawn at. */
  sizeOf(entry: KindEntry): Size;
  fit(): void;
  zoomIn(): void;
  zoomOut(): void;
}

/** The selected ids that name nodes of the graph, in document order. */
export function selectedNodes(graph: GraphDocument, selected: readonly string[]): string[] {
  const ids = new Set(selected);
  return graph.nodes.filter((n) => ids.has(n.id)).map((n) => n.id);
}

function paste(session: DocumentSession, from: Clipboard): void {
  session.end();
  const pasted = pasteNodes(session.getSnapshot().graph, from);
  session.edit(pasted.graph);
  session.select(pasted.selected);
}

/** Appends a node of the kind, with its default parameters, at the centre of the view, and selects it. */
export function addNode(session: DocumentSession, entry: KindEntry, at: Point): string {
  const made = newNode(entry, at, defaultParams(entry));
  const node: GraphNode = { id: made.id, kind: entry.kind, x: at.x, y: at.y, params: made.data.params };
  session.end();
  const graph = session.getSnapshot().graph;
  session.edit({ ...graph, nodes: [...graph.nodes, node] });
  session.select([node.id]);
  return node.id;
}

type Spec = Omit<AppCommand, "context" | "menu"> & { menu: MenuName };

export function canvasCommands({ session, catalog, centre, occupied, sizeOf, fit, zoomIn, zoomOut }: CanvasControls): AppCommand[] {
  const snapshot = () => session.getSnapshot();
  const selection = () => selectedNodes(snapshot().graph, snapshot().selected);
  const anySelected = () => selection().length > 0;
  const specs: Spec[] = [
    { id: "graph.undo", label: "Undo", menu: "Edit", undo: "history", shortcuts: ["Ctrl+Z"], enabled: () => snapshot().canUndo, run: () => session.undo() },
    {
      id: "graph.redo",
      label: "Redo",
      menu: "Edit",
      undo: "history",
      shortcuts: ["Ctrl+Y", "Ctrl+Shift+Z"],
      enabled: () => snapshot().canRedo,
      run: () => session.redo(),
    },
    {
      id: "graph.copy",
      label: "Copy nodes",
      menu: "Edit",
      undo: "none",
      shortcuts: ["Ctrl+C"],
      enabled: anySelected,
      run: () => pageClipboard.set(copyNodes(snapshot().graph, selection())),
    },
    {
      id: "graph.paste",
      label: "Paste nodes",
      menu: "Edit",
      undo: "transaction",
      shortcuts: ["Ctrl+V"],
      enabled: () => (pageClipboard.get()?.nodes.length ?? 0) > 0,
      run: () => paste(session, pageClipboard.get()!),
    },
    {
      id: "graph.duplicate",
      label: "Duplicate nodes",
      menu: "Edit",
      undo: "transaction",
      shortcuts: ["Ctrl+D"],
      enabled: anySelected,
      run: () => paste(session, copyNodes(snapshot().graph, selection())),
    },
    {
      id: "graph.delete",
      label: "Remove nodes",
      menu: "Edit",
      undo: "transaction",
      shortcuts: ["Delete"],
      enabled: anySelected,
      run() {
        session.end();
        session.edit(removeNodes(snapshot().graph, selection()));
        session.select([]);
      },
    },
    {
      id: "graph.selectAll",
      label: "Select all nodes",
      menu: "Edit",
      undo: "none",
      shortcuts: ["Ctrl+A"],
      run: () => session.select(snapshot().graph.nodes.map((n) => n.id)),
    },
    { id: "view.fit", label: "Fit strategy", menu: "View", undo: "none", shortcuts: ["Ctrl+0"], run: fit },
    { id: "view.zoomIn", label: "Zoom in", menu: "View", undo: "none", shortcuts: ["Ctrl+="], run: zoomIn },
    { id: "view.zoomOut", label: "Zoom out", menu: "View", undo: "none", shortcuts: ["Ctrl+-"], run: zoomOut },
    ...catalog.nodes
      .filter((entry) => !entry.hiddenFromLibrary)
      .map(
        (entry): Spec => ({
          id: `graph.add.${entry.kind}`,
          label: `Add ${entry.label}`,
          menu: "Tools",
          undo: "transaction",
          // Under the centre of the view, or the nearest place there that covers no other node.
          run: () => void addNode(session, entry, freePlace(centre(), sizeOf(entry), occupied())),
        }),
      ),
  ];
  return specs.map((spec) => ({ ...spec, context: "strategy" }));
}

import { Background, BackgroundVariant, Controls, ReactFlow, useReactFlow, useStore, type Connection, type Viewport } from "@xyflow/react";
import { useEffect, useMemo, useRef, useState, type RefObject } from "react";
import { defaultParams } from "../shell/commands/catalog";
import { commandRegistry } from "../shell/commands/commandRegistry";
import type { AppearancePreset } from "./appearance";
import { CableConnectionLine, CableEdge } from "./CableEdge";
import { canvasCommands } from "./canvasCommands";
import { CanvasToolbar } from "./CanvasToolbar";
import type { CanvasCatalog } from "./catalogView";
import { connect } from "./connectFlow";
import { DiagnosticNotice } from "./DiagnosticNotice";
import { diagnostic } from "./diagnostics";
import { FarLayer } from "./FarLayer";
import { farShapes } from "./farScene";
import type { GraphDocument, SaveStatus } from "../shared/graphDocument";
import { cableClick, cablePortsByNode, removeEdge, type CanvasEdge } from "./graphMapping";
import { nodeAppearance, UNAVAILABLE_TITLE } from "./nodeFace";
import type { Box } from "./nodePlacement";
import { NodeViewContext } from "./nodeViewContext";
import { PropertiesHost } from "./PropertiesHost";
import type { StrategySnapshot } from "./samplePreview";
import type { DocumentSession } from "./session/documentSession";
import { selectFar, StrategyNode } from "./StrategyNode";
import { useCanvasModel } from "./useCanvasModel";
import { useFarCover } from "./useFarCover";
import { useSessionSnapshot } from "./useSessionSnapshot";
import { useSteadyHandlers } from "./useSteadyHandlers";

/** What the canvas tells about the selected node. */
export interface SelectedNodeInfo {
  kind: string;
  label: string;
  available: boolean;
}

export interface CanvasEditorProps {
  environmentId: string;
  session: DocumentSession;
  catalog: CanvasCatalog;
  /** The unsaved draft read at opening, when it differs from the session's graph. */
  draft: GraphDocument | null;
  layout: RefObject<HTMLElement | null>;
  onStatus: (environmentId: string, status: SaveStatus) => void;
  onSelection?: (selected: SelectedNodeInfo | null) => void;
  onMarket?: (snapshot: StrategySnapshot) => void;
  inspectorVisible: boolean;
  preset: AppearancePreset;
}

const nodeTypes = { strategy: StrategyNode };
const edgeTypes = { cable: CableEdge };
/** Far out the editor has the nodes out of view as hidden copies; a fit takes them in. */
const FIT = { padding: 0.2, includeHiddenNodes: true };
const PRO = { hideAttribution: true };
const MIN_ZOOM = 0.1;
const MAX_ZOOM = 2.5;
/** Far out the far layer draws and picks the cables, and the editor has none. */
const NO_CABLES: CanvasEdge[] = [];

/**
 * Where new nodes go: the centre of the part of the graph that can be seen, which is the centre of
 * the window in the usual layout and stays clear of the Properties panel in a narrow one.
 */
function visibleCentre(area: HTMLElement | null): { x: number; y: number } {
  const r = area?.getBoundingClientRect();
  if (!r || r.width === 0 || r.height === 0) return { x: window.innerWidth / 2, y: window.innerHeight / 2 };
  return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
}

/** A node of a kind that left the catalog is drawn this size (StrategyCanvas.css). */
const UNKNOWN_NODE = { width: 180, height: 60 };

/** Each node's box on the canvas: its drawn size once the editor has measured it, else the size its look asks for. */
function nodeBoxes(graph: GraphDocument, catalog: CanvasCatalog, preset: AppearancePreset, measured: (id: string) => { width?: number; height?: number } | undefined): Box[] {
  return graph.nodes.map((n) => {
    const entry = catalog.byKind.get(n.kind);
    const look = entry ? nodeAppearance(entry, n.params, preset) : UNKNOWN_NODE;
    const size = measured(n.id);
    return { x: n.x, y: n.y, width: size?.width ?? look.width, height: size?.height ?? look.height };
  });
}

/** The editor of one open environment: toolbar, node graph, connection messages and Properties. */
export function CanvasEditor(props: CanvasEditorProps) {
  const { environmentId, session, catalog, layout, onStatus, onSelection, onMarket, inspectorVisible, preset } = props;
  const snapshot = useSessionSnapshot(session);
  const { graph, selected, status } = snapshot;
  const flow = useReactFlow();
  const { model, onNodesChange, onEdgesChange } = useCanvasModel(session, snapshot, catalog);
  const [viewport] = useState(graph.viewport);
  const [message, setMessage] = useState<string | null>(null);
  const [draft, setDraft] = useState(props.draft);
  const flowArea = useRef<HTMLDivElement>(null);
  const far = useStore(selectFar);
  const nodeView = useMemo(() => ({ catalog, preset, ports: cablePortsByNode(graph.edges), far }), [catalog, preset, graph.edges, far]);
  // One far shape per node, for the far layer and for the nodes the editor keeps far out.
  const shapes = useMemo(() => farShapes(catalog, preset), [catalog, preset]);
  const cover = useFarCover(model.nodes, shapes);

  useEffect(
    () =>
      commandRegistry.register(
        canvasCommands({
          session,
          catalog,
          centre: () => flow.screenToFlowPosition(visibleCentre(flowArea.current)),
          occupied: () => nodeBoxes(session.getSnapshot().graph, catalog, preset, (id) => flow.getNode(id)?.measured),
          sizeOf: (entry) => {
            const look = nodeAppearance(entry, defaultParams(entry), preset);
            return { width: look.width, height: look.height };
          },
          fit: () => void flow.fitView(FIT),
          zoomIn: () => void flow.zoomIn(),
          zoomOut: () => void flow.zoomOut(),
        }),
      ),
    [session, catalog, flow, preset],
  );
  useEffect(() => commandRegistry.refresh(), [graph, selected]);
  useEffect(() => onStatus(environmentId, status), [environmentId, status, onStatus]);

  const selectedNode = useMemo(() => {
    const ids = new Set(selected);
    return graph.nodes.find((n) => ids.has(n.id)) ?? null;
  }, [graph, selected]);
  const selectedEntry = selectedNode ? catalog.byKind.get(selectedNode.kind) : undefined;
  const selectedKind = selectedNode?.kind;
  useEffect(() => {
    if (!onSelection) return;
    if (selectedKind === undefined) onSelection(null);
    else onSelection({ kind: selectedKind, label: selectedEntry?.label ?? UNAVAILABLE_TITLE, available: selectedEntry !== undefined });
  }, [onSelection, selectedKind, selectedEntry]);

  const removeCable = (id: string) => {
    session.end();
    session.edit(removeEdge(session.getSnapshot().graph, id));
  };
  const onCableClick = (id: string, adding: boolean) => {
    const changes = cableClick(model, id, adding);
    if (changes.nodes.length > 0) onNodesChange(changes.nodes);
    if (changes.edges.length > 0) onEdgesChange(changes.edges);
  };
  const begin = () => session.begin();
  const end = () => session.end();
  const flowHandlers = useSteadyHandlers({
    onNodesChange,
    onEdgesChange,
    onConnect: (connection: Connection) => void connect(session, connection, catalog).then(setMessage),
    onNodeDragStart: begin,
    onNodeDragStop: end,
    onSelectionDragStart: begin,
    onSelectionDragStop: end,
    onMoveStart: cover.onMoveStart,
    onMove: cover.onMove,
    onMoveEnd: (_: unknown, next: Viewport) => {
      cover.onMoveEnd();
      session.moveViewport(next);
    },
    onEdgeDoubleClick: (_: unknown, edge: CanvasEdge) => removeCable(edge.id),
  });

  return (
    <NodeViewContext.Provider value={nodeView}>
      <div className="canvas-column">
        <CanvasToolbar
          catalog={catalog}
          nodes={graph.nodes.length}
          connections={graph.edges.length}
          onAdd={(kind) => commandRegistry.execute(`graph.add.${kind}`)}
          onFit={() => commandRegistry.execute("view.fit")}
          onRetrySave={status.state === "error" ? () => void session.flush() : undefined}
          onRestoreDraft={
            draft
              ? () => {
                  session.end();
                  session.edit(draft);
                  setDraft(null);
                }
              : undefined
          }
        />
        <div className="canvas-flow-area" ref={flowArea}>
          {message !== null && (
            <div className="canvas-diagnostics">
              <DiagnosticNotice diagnostic={diagnostic(message, graph, catalog)} onDismiss={() => setMessage(null)} />
            </div>
          )}
          <ReactFlow
            className="canvas-flow"
            nodes={cover.flowNodes}
            edges={far ? NO_CABLES : model.edges}
            nodeTypes={nodeTypes}
            edgeTypes={edgeTypes}
            {...flowHandlers}
            defaultViewport={viewport}
            minZoom={MIN_ZOOM}
            maxZoom={MAX_ZOOM}
            deleteKeyCode={null}
            nodesConnectable
            edgesFocusable={false}
            onlyRenderVisibleElements
            colorMode="dark"
            proOptions={PRO}
            connectionLineComponent={CableConnectionLine}
          >
            <Background variant={BackgroundVariant.Dots} gap={24} size={0.9} color="var(--canvas-dot)" />
            <FarLayer
              nodes={model.nodes}
              edges={model.edges}
              shapes={shapes}
              preset={preset}
              onCableClick={onCableClick}
              onCableDoubleClick={removeCable}
            />
            <Controls showInteractive={false} fitViewOptions={FIT} />
          </ReactFlow>
        </div>
      </div>
      <PropertiesHost
        session={session}
        graph={graph}
        node={selectedNode}
        catalog={catalog}
        preset={preset}
        visible={inspectorVisible}
        layout={layout}
        onMarket={onMarket}
      />
    </NodeViewContext.Provider>
  );
}

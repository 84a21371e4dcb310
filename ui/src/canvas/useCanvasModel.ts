import { applyEdgeChanges, applyNodeChanges, type EdgeChange, type NodeChange } from "@xyflow/react";
import { useRef, useState } from "react";
import type { CanvasCatalog } from "./catalogView";
import { moveNodes, reuseCanvas, sameContent, toCanvas, type CanvasEdge, type CanvasModel, type CanvasNode, type Point } from "./graphMapping";
import type { DocumentSession, SessionSnapshot } from "./session/documentSession";

interface Source {
  graph: SessionSnapshot["graph"];
  selected: SessionSnapshot["selected"];
  catalog: CanvasCatalog;
}

/**
 * The editor's model of the session's graph. It is rebuilt whenever the graph's nodes or cables, the
 * selection or the catalog change, keeping unchanged objects; the editor's own changes apply at once, selections go
 * to the session, and positions reach it when a drag ends.
 */
export function useCanvasModel(session: DocumentSession, snapshot: SessionSnapshot, catalog: CanvasCatalog) {
  const [source, setSource] = useState<Source>({ graph: snapshot.graph, selected: snapshot.selected, catalog });
  const [model, setModel] = useState<CanvasModel>(() => toCanvas(snapshot.graph, catalog, snapshot.selected));
  let current = model;
  // A pan or zoom changes only the document's viewport, which the editor keeps itself.
  if (!sameContent(source.graph, snapshot.graph) || source.selected !== snapshot.selected || source.catalog !== catalog) {
    current = reuseCanvas(model, toCanvas(snapshot.graph, catalog, snapshot.selected));
    setSource({ graph: snapshot.graph, selected: snapshot.selected, catalog });
    setModel(current);
  }
  const latest = useRef(current);
  latest.current = current;

  const onNodesChange = (changes: NodeChange<CanvasNode>[]) => {
    const nodes = applyNodeChanges(changes, latest.current.nodes);
    latest.current = { ...latest.current, nodes };
    setModel(latest.current);
    if (changes.some((c) => c.type === "select")) session.select(nodes.filter((n) => n.selected).map((n) => n.id));
    const ended = new Map<string, Point>();
    for (const c of changes) if (c.type === "position" && c.position && !c.dragging) ended.set(c.id, c.position);
    if (ended.size > 0) session.edit(moveNodes(session.getSnapshot().graph, ended));
  };

  const onEdgesChange = (changes: EdgeChange<CanvasEdge>[]) => {
    latest.current = { ...latest.current, edges: applyEdgeChanges(changes, latest.current.edges) };
    setModel(latest.current);
  };

  return { model: current, onNodesChange, onEdgesChange };
}

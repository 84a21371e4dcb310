import type { GraphEdge, GraphNode } from "../shared/graphDocument";

type Graph = { nodes: GraphNode[]; edges: GraphEdge[] };

const NODE_GAP = 320;

/** The current graph followed by the translated one, with new ids, moved to the right of the current nodes. */
export function mergeTranslatedGraph(translated: Graph, current: Graph, newId: () => string): Graph {
  const shift = current.nodes.length ? Math.max(...current.nodes.map((n) => n.x)) + NODE_GAP : 0;
  const ids = new Map(translated.nodes.map((n) => [n.id, newId()]));
  const nodes = translated.nodes.map((n) => ({ ...n, id: ids.get(n.id)!, x: n.x + shift, params: structuredClone(n.params) }));
  const edges = translated.edges
    .filter((e) => ids.has(e.source) && ids.has(e.target))
    .map((e) => ({ ...e, id: newId(), source: ids.get(e.source)!, target: ids.get(e.target)! }));
  return { nodes: [...current.nodes, ...nodes], edges: [...current.edges, ...edges] };
}

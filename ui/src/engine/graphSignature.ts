// Whether a shown result still belongs to the graph on the canvas.
import type { GraphDocument } from "../shared/graphDocument";
import type { RunReport } from "../api/engineCommands";

const APPEARANCE = "__appearance";

/** JSON text with the keys of every object sorted by UTF-16 code unit; arrays keep their order. */
function canonicalJson(value: unknown): string {
  if (Array.isArray(value)) return `[${value.map((v) => (v === undefined ? "null" : canonicalJson(v))).join(",")}]`;
  if (typeof value === "object" && value !== null) {
    const entries = Object.entries(value).filter(([, v]) => v !== undefined && typeof v !== "function");
    entries.sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0));
    return `{${entries.map(([k, v]) => `${JSON.stringify(k)}:${canonicalJson(v)}`).join(",")}}`;
  }
  return JSON.stringify(value) ?? "null";
}

/**
 * The nodes (id, kind, parameters without their appearance) and connections of a graph, in document
 * order, as text: positions, viewport, appearance and the order of parameter keys take no part.
 */
export function graphSignature(graph: GraphDocument): string {
  const nodes = graph.nodes.map((n) => {
    const params = Object.entries(n.params ?? {}).filter(([key]) => key !== APPEARANCE);
    return [n.id, n.kind, Object.fromEntries(params)];
  });
  const edges = graph.edges.map((e) => [e.id, e.source, e.sourcePort, e.target, e.targetPort]);
  return canonicalJson([nodes, edges]);
}

/** The graph signature of the run's graph, or "signals:" and the signals file's digest. */
export function runSignature(run: RunReport): string {
  return run.graphSnapshot ? graphSignature(run.graphSnapshot) : `signals:${run.signalsFile?.sha256 ?? ""}`;
}

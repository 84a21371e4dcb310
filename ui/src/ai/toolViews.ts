// What the tools answer about the page's things: node types, environments, graphs and datasets,
// as plain JSON with the keys in the order the AI client reads them.
import type { DatasetManifest } from "../api/engineCommands";
import type { ExplorerItem } from "../shared/explorerItem";
import type { GraphDocument } from "../shared/graphDocument";
import type { CatalogNode, NodeCatalog } from "../shell/commands/catalog";
import { isObject } from "./toolArguments";

/** A UTC ISO 8601 time, whole seconds without ".000". */
export const isoTime = (ms: number): string => new Date(ms).toISOString().replace(/\.000Z$/, "Z");

const ports = (list: unknown) =>
  (Array.isArray(list) ? list : []).map((p: { id?: unknown; type?: unknown }) => ({ id: p.id, type: p.type }));

export function nodeTypeEntry(entry: CatalogNode) {
  const docs = isObject(entry.documentation) ? entry.documentation : {};
  return {
    kind: entry.kind,
    label: entry.label,
    category: entry.category,
    description: entry.description,
    inputs: ports(entry.inputs),
    outputs: ports(entry.outputs),
    params: entry.params,
    ...(typeof docs.formula === "string" ? { formula: docs.formula } : {}),
    ...(typeof docs.warmup === "string" ? { warmup: docs.warmup } : {}),
  };
}

export const environmentEntry = (item: ExplorerItem) => ({ id: item.id, name: item.name });

/** Params without the canvas's own keys (those that begin with "__"). */
export const ownParams = (params: Record<string, unknown>) =>
  Object.fromEntries(Object.entries(params).filter(([key]) => !key.startsWith("__")));

export function graphView(graph: GraphDocument, catalog: NodeCatalog) {
  return {
    nodes: graph.nodes.map((n) => ({
      id: n.id,
      kind: n.kind,
      label: catalog.byKind.get(n.kind)?.label ?? "Unavailable node",
      params: ownParams(n.params),
      x: Math.round(n.x),
      y: Math.round(n.y),
    })),
    connections: graph.edges.map((e) => ({ id: e.id, source: e.source, target: e.target, targetPort: e.targetPort })),
  };
}

export function datasetView(m: DatasetManifest) {
  return {
    id: m.id,
    fileName: m.fileName,
    symbol: m.spec.symbol,
    venue: m.spec.venue,
    quoteCurrency: m.spec.quoteCurrency,
    intervalSeconds: m.spec.intervalSeconds,
    candles: m.rows,
    from: isoTime(m.firstTimestamp),
    to: isoTime(m.lastTimestamp),
    declaredSource: m.spec.source,
  };
}

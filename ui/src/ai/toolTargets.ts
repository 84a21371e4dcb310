// What the tools look up and how they change a graph: the environment named by a call, its node
// kinds, nodes and parameters, and the one way a tool applies a new graph.
import type { DocumentSession } from "../canvas/session/documentSession";
import type { ExplorerItem } from "../shared/explorerItem";
import type { GraphDocument, GraphNode } from "../shared/graphDocument";
import { fitsParamStep, type CatalogNode, type CatalogParam, type NodeCatalog } from "../shell/commands/catalog";
import type { AiHost } from "./aiHost";
import { CANCELLED, requireAlive } from "./liveness";
import { ToolError } from "./toolArguments";

export interface Target {
  item: ExplorerItem;
  catalog: NodeCatalog;
  session: DocumentSession;
  /** The session's graph when the target was opened. */
  graph: GraphDocument;
}

/** The refusal of an edit whose call is no longer alive. */
export const UNCHANGED = `${CANCELLED} Nothing was changed.`;

/** Ids as a refusal lists them: joined by a comma and a space, or "none". */
export const listed = (ids: string[]) => (ids.length > 0 ? ids.join(", ") : "none");

/** The environment whose id is the text, else the one whose name is the text in any case. */
export function findEnvironment(host: AiHost, text: string): ExplorerItem {
  const environments = host.environments().filter((i) => i.kind === "environment");
  const byId = environments.find((i) => i.id === text);
  if (byId) return byId;
  const wanted = text.toLowerCase();
  const named = environments.filter((i) => i.name.toLowerCase() === wanted);
  if (named.length > 1) {
    throw new ToolError(`Several environments are named "${text}". Use one of these ids: ${named.map((i) => i.id).join(", ")}.`);
  }
  if (named.length === 0) throw new ToolError(`Unknown environment "${text}". Call list_environments.`);
  return named[0];
}

/** Looks the environment up, brings it to the screen when `shown`, then loads its catalog and session. */
export async function openTarget(host: AiHost, environment: string, shown: boolean): Promise<Target> {
  const item = findEnvironment(host, environment);
  if (shown) host.show(item.id);
  const [catalog, session] = await Promise.all([host.catalog(), host.session(item.id)]);
  return { item, catalog, session, graph: session.getSnapshot().graph };
}

/** Whether a tool may place the kind: executable and offered in the library. */
export const isPlaceable = (entry: CatalogNode) => entry.executable === true && entry.hiddenFromLibrary !== true;

/** The catalog entry of a kind a tool may place. */
export function placeableKind(catalog: NodeCatalog, kind: string): CatalogNode {
  const entry = catalog.byKind.get(kind);
  if (!entry || !isPlaceable(entry)) {
    throw new ToolError(`Unknown or unavailable node kind "${kind}". Call list_node_types.`);
  }
  return entry;
}

export function findNode(graph: GraphDocument, id: string): GraphNode {
  const node = graph.nodes.find((n) => n.id === id);
  if (!node) throw new ToolError(`Unknown node "${id}". Call get_graph.`);
  return node;
}

const optionValues = (param: CatalogParam): string[] =>
  (Array.isArray(param.options) ? param.options : []).map((o: unknown) => (Array.isArray(o) ? o[0] : undefined));

function checkValue(param: CatalogParam, value: unknown): void {
  if (param.type === "choice") {
    const values = optionValues(param);
    if (typeof value !== "string" || !values.includes(value)) {
      throw new ToolError(`${param.id} must be one of: ${values.join(", ")}.`);
    }
    return;
  }
  const { min, max, step } = param as CatalogParam & { min: number; max: number; step: number };
  if (typeof value !== "number" || !fitsParamStep({ min, max, step }, value)) {
    throw new ToolError(`${param.id} must be a number from ${min} to ${max} in steps of ${step}.`);
  }
}

/** The values checked against the kind's parameters, key by key in the object's order. */
export function checkParams(entry: CatalogNode, values: Record<string, unknown>): Record<string, unknown> {
  for (const [key, value] of Object.entries(values)) {
    const param = entry.params.find((p) => p.id === key);
    if (!param) {
      throw new ToolError(`${entry.label} has no parameter "${key}". Parameters: ${listed(entry.params.map((p) => p.id))}.`);
    }
    checkValue(param, value);
  }
  return values;
}

/** Applies a tool's change as one undo step and selects the given nodes, unless the call is no longer alive. */
export function applyChange(session: DocumentSession, graph: GraphDocument, selected: string[] = []): void {
  requireAlive(UNCHANGED);
  session.apply(graph);
  session.select(selected);
}

// The tools that read and edit an environment's graph. Each edit is one undo step of the
// environment's session, the same history as the owner's own edits.
import type { GraphEdge, GraphNode } from "../shared/graphDocument";
import { defaultParams } from "../shell/commands/catalog";
import type { AiHost } from "./aiHost";
import { requireAlive } from "./liveness";
import { optionalNumber, optionalObject, reasonText, requiredText, ToolError, type ToolArgs } from "./toolArguments";
import { applyChange, checkParams, findNode, listed, openTarget, placeableKind, UNCHANGED, type Target } from "./toolTargets";
import { environmentEntry, graphView, ownParams } from "./toolViews";

/** Columns between a placed node and the rightmost one. */
const PLACE_RIGHT = 300;
const FIRST_NODE = { x: 40, y: 120 };

const graphAnswer = ({ item, graph, catalog }: Target) => ({ environment: environmentEntry(item), ...graphView(graph, catalog) });

export async function openEnvironment(host: AiHost, args: ToolArgs) {
  return graphAnswer(await openTarget(host, requiredText(args, "environment"), true));
}

export async function getGraph(host: AiHost, args: ToolArgs) {
  return graphAnswer(await openTarget(host, requiredText(args, "environment"), false));
}

/** Right of the rightmost node at the height of the highest one; a fixed place on an empty canvas. */
function placement(nodes: GraphNode[], x: number | undefined, y: number | undefined) {
  return {
    x: x ?? (nodes.length > 0 ? Math.max(...nodes.map((n) => n.x)) + PLACE_RIGHT : FIRST_NODE.x),
    y: y ?? (nodes.length > 0 ? Math.min(...nodes.map((n) => n.y)) : FIRST_NODE.y),
  };
}

export async function addNode(host: AiHost, args: ToolArgs) {
  const environment = requiredText(args, "environment");
  const kind = requiredText(args, "kind");
  const x = optionalNumber(args, "x");
  const y = optionalNumber(args, "y");
  const values = optionalObject(args, "params");
  const { session, graph, catalog } = await openTarget(host, environment, true);
  const entry = placeableKind(catalog, kind);
  const params = { ...defaultParams(entry), ...checkParams(entry, values) };
  const node: GraphNode = { id: host.newId(), kind, ...placement(graph.nodes, x, y), params };
  applyChange(session, { ...graph, nodes: [...graph.nodes, node] }, [node.id]);
  return { node: node.id, kind, params };
}

export async function setParams(host: AiHost, args: ToolArgs) {
  const environment = requiredText(args, "environment");
  const id = requiredText(args, "node");
  const values = optionalObject(args, "params");
  const { session, graph, catalog } = await openTarget(host, environment, true);
  const node = findNode(graph, id);
  const checked = checkParams(placeableKind(catalog, node.kind), values);
  if (Object.keys(checked).length === 0) throw new ToolError("No parameters were given.");
  const params = { ...node.params, ...checked };
  applyChange(session, { ...graph, nodes: graph.nodes.map((n) => (n.id === id ? { ...n, params } : n)) }, [id]);
  return { node: id, params: ownParams(params) };
}

export async function connect(host: AiHost, args: ToolArgs) {
  const environment = requiredText(args, "environment");
  const sourceId = requiredText(args, "source");
  const targetId = requiredText(args, "target");
  const port = requiredText(args, "target_port");
  const { session, graph, catalog } = await openTarget(host, environment, true);
  const source = findNode(graph, sourceId);
  const target = findNode(graph, targetId);
  if (source.id === target.id) throw new ToolError("A node cannot connect to itself.");
  const from = placeableKind(catalog, source.kind);
  const output = (from.outputs as { id: string; type: string }[] | undefined)?.[0];
  if (!output) throw new ToolError(`${from.label} has no output.`);
  const to = placeableKind(catalog, target.kind);
  const inputs = (to.inputs as { id: string; type: string }[] | undefined) ?? [];
  const input = inputs.find((i) => i.id === port);
  if (!input) throw new ToolError(`${to.label} has no input "${port}". Inputs: ${listed(inputs.map((i) => i.id))}.`);
  if (output.type !== input.type) {
    throw new ToolError(`Type mismatch: the source outputs ${output.type} and ${to.label}.${port} expects ${input.type}.`);
  }
  if (graph.edges.some((e) => e.target === target.id && e.targetPort === port)) {
    throw new ToolError(`${to.label}.${port} is already connected. Disconnect it first.`);
  }
  const edge: GraphEdge = { id: host.newId(), source: source.id, sourcePort: output.id, target: target.id, targetPort: port };
  try {
    await host.validateConnection(graph, edge);
  } catch (reason) {
    throw new ToolError(`VELMAR rejected the connection: ${reasonText(reason)}`);
  }
  if (session.getSnapshot().graph !== graph) throw new ToolError("The graph changed during validation. Call get_graph and try again.");
  applyChange(session, { ...graph, edges: [...graph.edges, edge] });
  return { connection: edge.id };
}

export async function disconnect(host: AiHost, args: ToolArgs) {
  const environment = requiredText(args, "environment");
  const id = requiredText(args, "connection");
  const { session, graph } = await openTarget(host, environment, true);
  if (!graph.edges.some((e) => e.id === id)) throw new ToolError(`Unknown connection "${id}". Call get_graph.`);
  applyChange(session, { ...graph, edges: graph.edges.filter((e) => e.id !== id) });
  return { removed: id };
}

export async function removeNode(host: AiHost, args: ToolArgs) {
  const environment = requiredText(args, "environment");
  const id = requiredText(args, "node");
  const { session, graph } = await openTarget(host, environment, true);
  findNode(graph, id);
  const edges = graph.edges.filter((e) => e.source !== id && e.target !== id);
  applyChange(session, { ...graph, nodes: graph.nodes.filter((n) => n.id !== id), edges });
  return { removed: id };
}

export async function undo(host: AiHost, args: ToolArgs) {
  const { session } = await openTarget(host, requiredText(args, "environment"), true);
  requireAlive(UNCHANGED);
  session.undo();
  return { undone: true };
}

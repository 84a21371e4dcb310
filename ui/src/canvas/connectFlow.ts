// A connection dropped on the canvas: the page's rule first, then the core's check, then a test
// that the graph did not change meanwhile; only then is the cable added, as one undo step.
import { failureText } from "../explorer/failureText";
import { isExecutable, type CanvasCatalog } from "./catalogView";
import { PORT_RULE_MESSAGE, STALE_CONNECTION_MESSAGE } from "./diagnostics";
import type { GraphDocument, GraphEdge } from "../shared/graphDocument";
import { canConnect, kindOf, newEdge, sameContent, toDocumentEdge, type ProposedConnection } from "./graphMapping";
import { validateConnection } from "./validateConnection";

/** What the flow needs of the document session. */
export interface ConnectTarget {
  getSnapshot(): { graph: GraphDocument };
  end(): void;
  edit(graph: GraphDocument): void;
}

export type CheckConnection = (graph: GraphDocument, edge: GraphEdge) => Promise<unknown>;

/** null when the cable was added, else the refusal text to show. */
export type ConnectOutcome = string | null;

export async function connect(
  session: ConnectTarget,
  proposed: ProposedConnection,
  catalog: CanvasCatalog | null,
  check: CheckConnection = validateConnection,
): Promise<ConnectOutcome> {
  const sent = session.getSnapshot().graph;
  const kinds = kindOf(sent);
  const inputs = sent.edges.map((e) => ({ target: e.target, targetHandle: e.targetPort }));
  const runnable = isExecutable(catalog, kinds(proposed.source)) && isExecutable(catalog, kinds(proposed.target));
  if (!runnable || !canConnect(proposed, kinds, inputs, catalog)) return PORT_RULE_MESSAGE;
  const edge = toDocumentEdge(newEdge(proposed, catalog, kinds));
  try {
    await check(sent, edge);
  } catch (reason) {
    return failureText(reason, "Unknown error");
  }
  const current = session.getSnapshot().graph;
  if (!sameContent(current, sent)) return STALE_CONNECTION_MESSAGE;
  session.end();
  session.edit({ ...current, edges: [...current.edges, edge] });
  return null;
}

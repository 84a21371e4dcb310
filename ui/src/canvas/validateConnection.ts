import { invoke } from "../shell/ipc";
import type { GraphDocument, GraphEdge } from "../shared/graphDocument";

export async function validateConnection(graph: GraphDocument, edge: GraphEdge): Promise<void> {
  await invoke("strategy_validate_connection", { graph, edge });
}

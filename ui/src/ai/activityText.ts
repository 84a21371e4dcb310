// How the owner reads what the AI did: a label per tool and the client configuration text.
import type { McpStatus } from "./mcpCommands";

const LABELS: Record<string, string> = {
  list_node_types: "read the node catalog",
  list_environments: "listed environments",
  create_environment: "created an environment",
  open_environment: "opened an environment",
  get_graph: "read a graph",
  add_node: "added a node",
  set_params: "changed parameters",
  connect: "connected nodes",
  disconnect: "removed a connection",
  remove_node: "removed a node",
  undo: "undid a change",
  list_datasets: "listed datasets",
  download_binance_data: "downloaded Binance data",
  run_backtest: "ran a backtest",
  run_ablation: "ran an ablation",
};

/** The owner's words for a tool; a name outside the table is shown as it is. */
export const activityLabel = (method: string): string => (Object.hasOwn(LABELS, method) ? LABELS[method] : method);

/** The AI client's configuration for this executable, as a JSON pretty printer with indent 2 writes it. */
export const clientConfiguration = (status: McpStatus | null): string =>
  status ? JSON.stringify({ mcpServers: { velmar: { command: status.command, args: status.args } } }, null, 2) : "";

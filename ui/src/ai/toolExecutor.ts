// The 15 tools an AI client may call, carried out with the page's own commands and document
// sessions through the AiHost.
//
//   const result = await runTool(host, "add_node", { environment: "Trend", kind: "official.rsi@1" }, alive);
import type { DownloadRequest } from "../api/engineCommands";
import type { AiHost } from "./aiHost";
import { addNode, connect, disconnect, getGraph, openEnvironment, removeNode, setParams, undo } from "./graphTools";
import { CANCELLED, requireAlive, withLiveness, type Liveness } from "./liveness";
import { runStrategy } from "./runTools";
import { requiredText, toolArgs, ToolError, type ToolArgs } from "./toolArguments";
import { isPlaceable } from "./toolTargets";
import { datasetView, environmentEntry, nodeTypeEntry } from "./toolViews";

const NAME_LIMIT = 80;
const INTERVALS = ["1m", "5m", "15m", "30m", "1h", "4h", "1d"];

type Tool = (host: AiHost, args: ToolArgs) => Promise<unknown>;

async function listNodeTypes(host: AiHost) {
  const catalog = await host.catalog();
  return catalog.nodes.filter(isPlaceable).map(nodeTypeEntry);
}

async function listEnvironments(host: AiHost) {
  return host.environments().filter((i) => i.kind === "environment").map(environmentEntry);
}

async function createEnvironment(host: AiHost, args: ToolArgs) {
  const name = requiredText(args, "name");
  if (name.length > NAME_LIMIT) throw new ToolError("Names have at most 80 characters.");
  requireAlive(`${CANCELLED} Nothing was created.`);
  const item = await host.createEnvironment(name);
  host.show(item.id);
  return environmentEntry(item);
}

async function listDatasets(host: AiHost) {
  return (await host.datasets()).map(datasetView);
}

async function downloadBinanceData(host: AiHost, args: ToolArgs) {
  const interval = requiredText(args, "interval");
  const request: DownloadRequest = {
    symbol: requiredText(args, "symbol"),
    interval,
    from: requiredText(args, "from"),
    to: requiredText(args, "to"),
  };
  if (!INTERVALS.includes(interval)) throw new ToolError(`interval must be one of: ${INTERVALS.join(", ")}.`);
  requireAlive(`${CANCELLED} Nothing was downloaded.`);
  const manifest = await host.downloadBinance(request);
  return {
    ...datasetView(manifest),
    note: "Verified against the SHA-256 Binance publishes for each archive. Use the id or file name with run_backtest.",
  };
}

const tools: Record<string, Tool> = {
  list_node_types: listNodeTypes,
  list_environments: listEnvironments,
  create_environment: createEnvironment,
  open_environment: openEnvironment,
  get_graph: getGraph,
  add_node: addNode,
  set_params: setParams,
  connect,
  disconnect,
  remove_node: removeNode,
  undo,
  list_datasets: listDatasets,
  download_binance_data: downloadBinanceData,
  run_backtest: (host, args) => runStrategy(host, args, "backtest"),
  run_ablation: (host, args) => runStrategy(host, args, "ablation"),
};

/** Carries out one call; answers the tool's result, or throws its ToolError or the failure of a command. */
export function runTool(host: AiHost, method: string, params: unknown, alive: Liveness): Promise<unknown> {
  return withLiveness(alive, async () => {
    const tool = Object.hasOwn(tools, method) ? tools[method] : undefined;
    if (!tool) throw new ToolError(`Unknown tool: ${method}`);
    return tool(host, toolArgs(params));
  });
}

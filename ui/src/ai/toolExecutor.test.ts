import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { documentOf, graphEdge, graphNode } from "../canvas/testCatalog";
import type { GraphDocument } from "../shared/graphDocument";
import { createTestHost, environment, manifest, type TestHost } from "./testHost";
import { ToolError } from "./toolArguments";
import { runTool } from "./toolExecutor";

const alive = () => true;
let host: TestHost;

beforeEach(() => {
  host = createTestHost();
});
afterEach(() => host.sessions.forEach((s) => s.dispose()));

const call = (method: string, params: unknown = {}) => runTool(host, method, params, alive);

/** Expects the tool's own refusal with exactly this text. */
async function refused(running: Promise<unknown>, text: string) {
  const failure = await running.then(() => null, (reason: unknown) => reason);
  expect(failure).toBeInstanceOf(ToolError);
  expect((failure as ToolError).message).toBe(text);
}
const graphOf = async (id = "env-1"): Promise<GraphDocument> => (await host.session(id)).getSnapshot().graph;

/** env-1 holding a price series, an RSI on it and a Compare, plus a Long entry. */
function strategyGraph() {
  host.graphs.set(
    "env-1",
    documentOf(
      [
        graphNode("price", "official.price_series@1", 100, 80),
        graphNode("rsi", "official.rsi@1", 300, 200, { period: 14, __appearance: { preset: "teal" } }),
        graphNode("cmp", "official.compare@1", 500, 80, { operator: "gt" }),
        graphNode("entry", "strategy.long_entry@1", 700, 80),
      ],
      [graphEdge("e1", "price", "value", "rsi", "series")],
    ),
  );
}

describe("refusals", () => {
  beforeEach(strategyGraph);

  it.each([
    ["unknown tool", "drop_tables", {}, "Unknown tool: drop_tables"],
    ["params as an array", "add_node", ["env-1"], 'Argument "environment" is required.'],
    ["params as a string", "add_node", "env-1", 'Argument "environment" is required.'],
    ["a blank required text", "get_graph", { environment: "  " }, 'Argument "environment" is required.'],
    ["a number given as text", "add_node", { environment: "env-1", kind: "official.rsi@1", x: "10" }, 'Argument "x" must be a finite number.'],
    ["params that are not an object", "add_node", { environment: "env-1", kind: "official.rsi@1", params: [14] }, 'Argument "params" must be an object.'],
    ["an unknown environment", "get_graph", { environment: "Nope" }, 'Unknown environment "Nope". Call list_environments.'],
    ["81 characters", "create_environment", { name: "a".repeat(81) }, "Names have at most 80 characters."],
    ["41 emoji, 82 UTF-16 units", "create_environment", { name: "😀".repeat(41) }, "Names have at most 80 characters."],
    ["an unknown kind", "add_node", { environment: "env-1", kind: "official.nope@1" }, 'Unknown or unavailable node kind "official.nope@1". Call list_node_types.'],
    ["a kind hidden from the library", "add_node", { environment: "env-1", kind: "market.symbol_reference@1" }, 'Unknown or unavailable node kind "market.symbol_reference@1". Call list_node_types.'],
    ["a kind that is not executable", "add_node", { environment: "env-1", kind: "prototype.basic@1" }, 'Unknown or unavailable node kind "prototype.basic@1". Call list_node_types.'],
    ["an unknown parameter", "add_node", { environment: "env-1", kind: "official.bands@1", params: { length: 3 } }, 'Bands has no parameter "length". Parameters: period, width.'],
    ["a parameter of a kind without any", "add_node", { environment: "env-1", kind: "strategy.long_entry@1", params: { size: 1 } }, 'Long entry has no parameter "size". Parameters: none.'],
    ["a choice outside its options", "set_params", { environment: "env-1", node: "cmp", params: { operator: "gte" } }, "operator must be one of: gt, lt."],
    ["a whole step given a fraction", "add_node", { environment: "env-1", kind: "official.bands@1", params: { period: 14.5 } }, "period must be a number from 2 to 200 in steps of 1."],
    ["a value under the minimum", "add_node", { environment: "env-1", kind: "official.bands@1", params: { period: 1 } }, "period must be a number from 2 to 200 in steps of 1."],
    ["a number as text", "add_node", { environment: "env-1", kind: "official.bands@1", params: { period: "14" } }, "period must be a number from 2 to 200 in steps of 1."],
    ["no parameters to set", "set_params", { environment: "env-1", node: "rsi", params: {} }, "No parameters were given."],
    ["an unknown node", "remove_node", { environment: "env-1", node: "n9" }, 'Unknown node "n9". Call get_graph.'],
    ["an unknown connection", "disconnect", { environment: "env-1", connection: "e9" }, 'Unknown connection "e9". Call get_graph.'],
    ["a node to itself, before any port", "connect", { environment: "env-1", source: "rsi", target: "rsi", target_port: "nope" }, "A node cannot connect to itself."],
    ["a source without output", "connect", { environment: "env-1", source: "entry", target: "cmp", target_port: "left" }, "Long entry has no output."],
    ["a missing input", "connect", { environment: "env-1", source: "rsi", target: "cmp", target_port: "series" }, 'Compare has no input "series". Inputs: left, right.'],
    ["differing port types", "connect", { environment: "env-1", source: "cmp", target: "rsi", target_port: "series" }, "Type mismatch: the source outputs condition and RSI.series expects series."],
    ["an input already connected", "connect", { environment: "env-1", source: "cmp", target: "entry", target_port: "signal" }, null],
    ["an interval outside the seven", "download_binance_data", { symbol: "BTCUSDT", interval: "2h", from: "2024-01-01", to: "2024-01-02" }, "interval must be one of: 1m, 5m, 15m, 30m, 1h, 4h, 1d."],
    ["holdout_pct 5", "run_backtest", { environment: "env-1", dataset: "d-1", holdout_pct: 5 }, "holdout_pct must be 0 or between 10 and 50."],
    ["holdout_pct 51", "run_ablation", { environment: "env-1", dataset: "d-1", holdout_pct: 51 }, "holdout_pct must be 0 or between 10 and 50."],
    ["an unknown dataset", "run_backtest", { environment: "env-1", dataset: "ETH.csv" }, 'Unknown dataset "ETH.csv". Call list_datasets.'],
  ])("%s", async (_case, method, params, text) => {
    const session = await host.session("env-1");
    if (text === null) {
      // Long entry's signal input already holds an edge from the Compare.
      session.apply({ ...session.getSnapshot().graph, edges: [graphEdge("e2", "cmp", "value", "entry", "signal")] });
      text = "Long entry.signal is already connected. Disconnect it first.";
    }
    const before = session.getSnapshot().graph;
    await refused(call(method, params), text);
    expect(session.getSnapshot().graph).toBe(before);
    expect(host.log).not.toContain("validate");
    expect(host.backtests).toEqual([]);
  });

  it("names differing only in case, in two folders, refuse by name and work by id", async () => {
    host.items = [environment("a", "Trend", "f1"), environment("b", "TREND", "f2"), { id: "f1", parent: null, kind: "folder", name: "trend" }];
    await refused(call("get_graph", { environment: "trend" }), 'Several environments are named "trend". Use one of these ids: a, b.');
    await refused(call("get_graph", { environment: "tReNd" }), 'Several environments are named "tReNd". Use one of these ids: a, b.');
    await expect(call("get_graph", { environment: "b" })).resolves.toMatchObject({ environment: { id: "b", name: "TREND" } });
  });

  it("a dataset named twice (an id and a file name in another case) asks for the id", async () => {
    host.manifests = [manifest("daily.csv", "a.csv"), manifest("d-2", "DAILY.CSV")];
    await refused(call("run_backtest", { environment: "env-1", dataset: "daily.csv" }), 'Several datasets are named "daily.csv". Use the id.');
  });

  it("a rejected connection carries the core's text; a graph changed meanwhile is refused", async () => {
    host.validate = async () => Promise.reject("time_alignment: the inputs are not aligned");
    const params = { environment: "env-1", source: "rsi", target: "cmp", target_port: "left" };
    await refused(call("connect", params), "VELMAR rejected the connection: time_alignment: the inputs are not aligned");

    host.validate = async (graph) => {
      const session = await host.session("env-1");
      session.edit({ ...graph, nodes: graph.nodes.filter((n) => n.id !== "entry") });
    };
    await refused(call("connect", params), "The graph changed during validation. Call get_graph and try again.");
    expect((await graphOf()).edges.map((e) => e.id)).toEqual(["e1"]);
  });
});

describe("reading tools", () => {
  it("lists the kinds that can be added, in catalog order, with their documentation when they have it", async () => {
    const list = (await call("list_node_types")) as { kind: string }[];
    expect(list.map((e) => e.kind)).not.toContain("market.symbol_reference@1");
    expect(list.map((e) => e.kind)).not.toContain("prototype.basic@1");
    expect(list.at(-1)).toEqual({
      kind: "official.bands@1",
      label: "Bands",
      category: "indicator",
      description: "A channel around a series.",
      inputs: [{ id: "series", type: "series" }],
      outputs: [{ id: "value", type: "series" }],
      params: [
        { id: "period", label: "Period", type: "number", default: 20, min: 2, max: 200, step: 1 },
        { id: "width", label: "Width", type: "number", default: 2, min: 0, max: 99, step: 0.01 },
      ],
      formula: "SMA ± width · σ",
      warmup: "period − 1 candles",
    });
    expect(Object.keys(list.find((e) => e.kind === "official.add@1")!)).not.toContain("formula");
  });

  it("lists environments, not folders, in the explorer's order", async () => {
    host.items = [environment("b", "Second"), { id: "f", parent: null, kind: "folder", name: "Folder" }, environment("a", "First", "f")];
    expect(await call("list_environments")).toEqual([
      { id: "b", name: "Second" },
      { id: "a", name: "First" },
    ]);
  });

  it("shows a graph with catalog labels, rounded places and without the canvas's own keys", async () => {
    host.graphs.set(
      "env-1",
      documentOf(
        [graphNode("r", "official.rsi@1", 10.4, -20.6, { period: 14, __appearance: { preset: "teal" } }), graphNode("old", "official.gone@1", 1, 2)],
        [graphEdge("e", "r", "value", "old", "series")],
      ),
    );
    const view = {
      environment: { id: "env-1", name: "Trend" },
      nodes: [
        { id: "r", kind: "official.rsi@1", label: "RSI", params: { period: 14 }, x: 10, y: -21 },
        { id: "old", kind: "official.gone@1", label: "Unavailable node", params: {}, x: 1, y: 2 },
      ],
      connections: [{ id: "e", source: "r", target: "old", targetPort: "series" }],
    };
    expect(await call("get_graph", { environment: "trend" })).toEqual(view);
    expect(host.log).toEqual(["catalog", "session:env-1"]);
    expect(await call("open_environment", { environment: "env-1" })).toEqual(view);
    expect(host.log.slice(2)).toEqual(["show:env-1", "catalog", "session:env-1"]);
  });

  it("lists datasets with ISO times, keeping milliseconds only when there are some", async () => {
    expect(await call("list_datasets")).toEqual([
      {
        id: "d-1",
        fileName: "BTCUSDT-1h.csv",
        symbol: "BTCUSDT",
        venue: "Binance",
        quoteCurrency: "USDT",
        intervalSeconds: 3600,
        candles: 100,
        from: "2024-03-01T00:00:00Z",
        to: "2024-03-05T03:00:00.250Z",
        declaredSource: "Binance public data",
      },
    ]);
  });
});

describe("editing tools", () => {
  it.each([
    ["an empty canvas", [], {}, { x: 40, y: 120 }],
    ["right of the rightmost, at the highest", [[100, 80], [500, 200]], {}, { x: 800, y: 80 }],
    ["a given x, the highest y", [[100, 80], [500, 200]], { x: 0 }, { x: 0, y: 80 }],
    ["both given", [[100, 80]], { x: -5.5, y: 7 }, { x: -5.5, y: 7 }],
  ])("places a node without coordinates on %s", async (_case, at, given, place) => {
    host.graphs.set("env-1", documentOf(at.map(([x, y], i) => graphNode(`n${i}`, "official.rsi@1", x, y))));
    await call("add_node", { environment: "env-1", kind: "official.sma@1", ...given });
    expect((await graphOf()).nodes.at(-1)).toMatchObject(place);
  });

  it("adds a node with every default under the checked values, selected and undoable", async () => {
    const answer = await call("add_node", { environment: "env-1", kind: "official.bands@1", params: { width: 0.3 } });
    expect(answer).toEqual({ node: "id-1", kind: "official.bands@1", params: { period: 20, width: 0.3 } });
    const snapshot = host.sessions.get("env-1")!.getSnapshot();
    expect(snapshot.graph.nodes).toEqual([{ id: "id-1", kind: "official.bands@1", x: 40, y: 120, params: { period: 20, width: 0.3 } }]);
    await expect(call("set_params", { environment: "env-1", node: "id-1", params: { period: 14, width: 99 } })).resolves.toEqual({
      node: "id-1",
      params: { period: 14, width: 99 },
    });
    expect(snapshot.selected).toEqual(["id-1"]);
    expect(snapshot.canUndo).toBe(true);
    expect(host.log.slice(0, 3)).toEqual(["show:env-1", "catalog", "session:env-1"]);
    await expect(call("add_node", { environment: "env-1", kind: "official.bands@1", params: {} })).resolves.toMatchObject({ params: { period: 20, width: 2 } });
  });

  it("sets some parameters, keeps the others and answers them without the canvas's keys", async () => {
    strategyGraph();
    expect(await call("set_params", { environment: "env-1", node: "rsi", params: { period: 21 } })).toEqual({ node: "rsi", params: { period: 21 } });
    const snapshot = host.sessions.get("env-1")!.getSnapshot();
    expect(snapshot.graph.nodes[1].params).toEqual({ period: 21, __appearance: { preset: "teal" } });
    expect(snapshot.selected).toEqual(["rsi"]);
  });

  it("connects the source's first output after the core validated the graph read at the start", async () => {
    strategyGraph();
    const seen: unknown[] = [];
    host.validate = async (graph, edge) => void seen.push(graph, edge);
    const before = await graphOf();
    expect(await call("connect", { environment: "env-1", source: "rsi", target: "cmp", target_port: "left" })).toEqual({ connection: "id-1" });
    const edge = { id: "id-1", source: "rsi", sourcePort: "value", target: "cmp", targetPort: "left" };
    expect(seen).toEqual([before, edge]);
    expect((await graphOf()).edges).toEqual([before.edges[0], edge]);
    expect(host.sessions.get("env-1")!.getSnapshot().selected).toEqual([]);
  });

  it("disconnects, and removes a node with every edge at it", async () => {
    strategyGraph();
    await call("connect", { environment: "env-1", source: "rsi", target: "cmp", target_port: "left" });
    expect(await call("disconnect", { environment: "env-1", connection: "e1" })).toEqual({ removed: "e1" });
    expect((await graphOf()).edges.map((e) => e.id)).toEqual(["id-1"]);
    expect(await call("remove_node", { environment: "env-1", node: "rsi" })).toEqual({ removed: "rsi" });
    const graph = await graphOf();
    expect(graph.nodes.map((n) => n.id)).toEqual(["price", "cmp", "entry"]);
    expect(graph.edges).toEqual([]);
  });

  it("undoes the last change whoever made it; with nothing to undo it still answers", async () => {
    expect(await call("undo", { environment: "env-1" })).toEqual({ undone: true });
    await call("add_node", { environment: "env-1", kind: "official.sma@1" });
    const session = host.sessions.get("env-1")!;
    session.edit({ ...session.getSnapshot().graph, nodes: [...session.getSnapshot().graph.nodes, graphNode("mine", "official.ema@1")] });
    await call("undo", { environment: "env-1" });
    expect((await graphOf()).nodes.map((n) => n.id)).toEqual(["id-1"]);
    session.undo();
    expect((await graphOf()).nodes).toEqual([]);
  });

  it("creates an environment at the root and brings it to the screen", async () => {
    expect(await call("create_environment", { name: "  Breakout  " })).toEqual({ id: "env-3", name: "Breakout" });
    expect(host.log).toEqual(["show:env-3"]);
    await expect(call("create_environment", { name: "x".repeat(80) })).resolves.toMatchObject({ name: "x".repeat(80) });
  });
});

describe("data and runs", () => {
  it("downloads with the texts as given and answers the dataset with its note", async () => {
    const answer = await call("download_binance_data", { symbol: " ETHBTC ", interval: "4h", from: "2024-01-01", to: "2024-02-01" });
    expect(host.downloaded).toEqual([{ symbol: "ETHBTC", interval: "4h", from: "2024-01-01", to: "2024-02-01" }]);
    expect(answer).toMatchObject({
      id: "d-new",
      fileName: "ETHBTC-4h.csv",
      note: "Verified against the SHA-256 Binance publishes for each archive. Use the id or file name with run_backtest.",
    });
  });

  it.each([
    ["defaults, no holdout", {}, { initialCapital: 10000, feePct: 0.1, slippagePct: 0.05 }],
    ["holdout 0 sends none; zeros count as given", { holdout_pct: 0, fee_pct: 0, slippage_pct: 0 }, { initialCapital: 10000, feePct: 0, slippagePct: 0 }],
    ["holdout 10 sends 10", { holdout_pct: 10, initial_capital: 500 }, { initialCapital: 500, feePct: 0.1, slippagePct: 0.05, holdoutPct: 10 }],
    ["holdout 50", { holdout_pct: 50 }, { initialCapital: 10000, feePct: 0.1, slippagePct: 0.05, holdoutPct: 50 }],
  ])("run settings: %s", async (_case, given, settings) => {
    await call("run_backtest", { environment: "Trend", dataset: "btcusdt-1H.csv", ...given });
    expect(host.backtests).toEqual([{ environmentId: "env-1", graph: documentOf([]), datasetId: "d-1", settings, mode: "backtest" }]);
  });

  it("an ablation runs in its own mode on the environment shown", async () => {
    await call("run_ablation", { environment: "env-2", dataset: "d-1" });
    expect(host.backtests[0]).toMatchObject({ environmentId: "env-2", mode: "ablation" });
    expect(host.log[0]).toBe("show:env-2");
  });
});

describe("a call that is no longer alive", () => {
  beforeEach(strategyGraph);
  const dead = () => false;
  const late = (method: string, params: unknown) => runTool(host, method, params, dead);

  it.each([
    ["add_node", { environment: "env-1", kind: "official.sma@1" }],
    ["set_params", { environment: "env-1", node: "rsi", params: { period: 3 } }],
    ["connect", { environment: "env-1", source: "rsi", target: "cmp", target_port: "left" }],
    ["disconnect", { environment: "env-1", connection: "e1" }],
    ["remove_node", { environment: "env-1", node: "rsi" }],
    ["undo", { environment: "env-1" }],
  ])("%s changes nothing", async (method, params) => {
    const session = await host.session("env-1");
    session.edit({ ...session.getSnapshot().graph, nodes: session.getSnapshot().graph.nodes.slice(1) });
    const before = session.getSnapshot().graph;
    await refused(late(method, params), "Cancelled: AI control was turned off or the call timed out. Nothing was changed.");
    expect(session.getSnapshot().graph).toBe(before);
  });

  it.each([
    ["create_environment", { name: "New" }, "Nothing was created."],
    ["download_binance_data", { symbol: "BTCUSDT", interval: "1h", from: "2024-01-01", to: "2024-01-02" }, "Nothing was downloaded."],
  ])("%s does nothing", async (method, params, tail) => {
    await refused(late(method, params), `Cancelled: AI control was turned off or the call timed out. ${tail}`);
    expect(host.items).toHaveLength(2);
    expect(host.downloaded).toEqual([]);
  });

  it("a run is refused with the bare text; reading tools still answer", async () => {
    await refused(late("run_backtest", { environment: "env-1", dataset: "d-1" }), "Cancelled: AI control was turned off or the call timed out.");
    expect(host.backtests).toEqual([]);
    await expect(late("list_datasets", {})).resolves.toHaveLength(1);
    await expect(late("get_graph", { environment: "env-1" })).resolves.toMatchObject({ environment: { id: "env-1" } });
  });

  it("the check is dropped when the tool ends", async () => {
    await refused(late("add_node", { environment: "env-1", kind: "official.sma@1" }), "Cancelled: AI control was turned off or the call timed out. Nothing was changed.");
    await expect(call("add_node", { environment: "env-1", kind: "official.sma@1" })).resolves.toMatchObject({ kind: "official.sma@1" });
  });
});

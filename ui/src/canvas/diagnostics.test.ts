import { describe, expect, it } from "vitest";
import { diagnostic, PORT_RULE_MESSAGE } from "./diagnostics";
import { documentOf, graphNode, testCatalog } from "./testCatalog";

const graph = documentOf([graphNode("price-1", "official.price_series@1"), graphNode("rsi-1", "official.rsi@1"), graphNode("", "official.add@1")]);
const GENERIC = ["The action could not be completed", "Review the connection or node settings. The native diagnostic is available below."];

describe("diagnostic", () => {
  it.each([
    ["missing_input: Node rsi-1 needs a series.", "missing_input", "Connect the required inputs", "Connect a source to every required input on “RSI”, then try again."],
    ["Error: cycle: The graph has a loop.", "cycle", "This connection creates a loop", "Keep the calculation flowing in one direction without returning to an earlier node."],
    ["Error:   occupied_input: Each input accepts exactly one connection.", "occupied_input", "This input already has a source", "Disconnect its current connection before attaching another source."],
    [" shape : A numeric series is required.", "shape", "These data shapes do not match", "Choose an output that supplies the data shape required by this input."],
    ["unit: Price currency differs from the market context.", "unit", "These units do not match", "Connect data with compatible units. Currency and unit conversions must be explicit."],
    ["time_alignment: Not aligned.", "time_alignment", "These observations are not aligned", "Check the instrument, timeframe, session and observation timestamps."],
    ["parameter: period out of range", "parameter", "Check the node parameters", "Use the supported values and ranges shown in Properties."],
    ["unavailable_node: Market references cannot execute.", "unavailable_node", "This node cannot calculate", "Market references, prototypes and unavailable historical nodes keep their saved data but do not execute."],
    [PORT_RULE_MESSAGE, PORT_RULE_MESSAGE, ...GENERIC],
    ["unknown_port: Connections must use declared official ports.", "unknown_port", ...GENERIC],
    ["duplicate_id: Connection identifier already exists.", "duplicate_id", ...GENERIC],
    ["timeframe_finer: Canvas previews use daily sample data.", "timeframe_finer", ...GENERIC],
    ["missing_output: rsi-1", "missing_output", ...GENERIC],
  ])("%s", (text, code, title, advice) => {
    expect(diagnostic(text, graph, testCatalog)).toEqual({ code, title, advice, text });
  });

  it("names the first node the text mentions, or this node without a catalog or a match", () => {
    const both = "missing_input: price-1 feeds rsi-1, which needs a series.";
    expect(diagnostic(both, graph, testCatalog).advice).toBe("Connect a source to every required input on “Price Series”, then try again.");
    expect(diagnostic(both, graph, null).advice).toBe("Connect a source to every required input on this node, then try again.");
    expect(diagnostic("missing_input: node x", graph, testCatalog).advice).toBe("Connect a source to every required input on this node, then try again.");
  });
});

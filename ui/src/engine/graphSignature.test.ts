import { expect, it } from "vitest";
import type { GraphDocument } from "../shared/graphDocument";
import type { RunReport } from "../api/engineCommands";
import { graphSignature, runSignature } from "./graphSignature";

const base = (): GraphDocument => ({
  formatVersion: 1,
  nodes: [
    { id: "rsi", kind: "official.rsi@1", x: 10, y: 20, params: { period: 14, band: { upper: 70, lower: 30 }, list: [3, 1] } },
    { id: "entry", kind: "strategy.long_entry@1", x: 200, y: 20, params: { __appearance: { tag: "Buy" } } },
  ],
  edges: [{ id: "e1", source: "rsi", sourcePort: "value", target: "entry", targetPort: "signal" }],
  viewport: { x: 0, y: 0, zoom: 1 },
});

type Edit = (g: GraphDocument) => void;
const signatureAfter = (edit: Edit) => {
  const g = base();
  edit(g);
  return graphSignature(g);
};

it.each<[string, Edit]>([
  ["moving a node", (g) => void Object.assign(g.nodes[0], { x: 999, y: -5 })],
  ["panning and zooming", (g) => void (g.viewport = { x: 40, y: 40, zoom: 2 })],
  ["changing the appearance", (g) => void (g.nodes[1].params.__appearance = { tag: "Sell", color: "red" })],
  ["dropping the appearance", (g) => void delete g.nodes[1].params.__appearance],
  ["reordering parameter keys, nested ones too", (g) => void (g.nodes[0].params = { list: [3, 1], band: { lower: 30, upper: 70 }, period: 14 })],
])("%s keeps the signature", (_, edit) => {
  expect(signatureAfter(edit)).toBe(graphSignature(base()));
});

it.each<[string, Edit]>([
  ["a parameter value", (g) => void (g.nodes[0].params.period = 15)],
  ["a nested value", (g) => void ((g.nodes[0].params.band as { upper: number }).upper = 80)],
  ["the order inside an array", (g) => void (g.nodes[0].params.list = [1, 3])],
  ["an edge's port", (g) => void (g.edges[0].targetPort = "stop")],
  ["an edge's id", (g) => void (g.edges[0].id = "e2")],
  ["the order of nodes", (g) => void g.nodes.reverse()],
  ["a node's kind", (g) => void (g.nodes[0].kind = "official.rsi@2")],
])("changing %s changes the signature", (_, edit) => {
  expect(signatureAfter(edit)).not.toBe(graphSignature(base()));
});

it("writes parameter keys in code-unit order, numeric-looking keys included", () => {
  const g = base();
  g.nodes = [{ id: "n", kind: "k", x: 0, y: 0, params: { b: 1, "10": 2, "2": 3, A: 4 } }];
  g.edges = [];
  expect(graphSignature(g)).toBe('[[["n","k",{"10":2,"2":3,"A":4,"b":1}]],[]]');
});

it("a signals run is signed by its file digest", () => {
  expect(runSignature({ runId: "r", signalsFile: { sha256: "abc" } })).toBe("signals:abc");
  expect(runSignature({ runId: "r" })).toBe("signals:");
  expect(runSignature({ runId: "r", graphSnapshot: base() } as RunReport)).toBe(graphSignature(base()));
});

import { afterEach, describe, expect, it, vi } from "vitest";
import {
  cableClick,
  cablePath,
  cablePortsByNode,
  canConnect,
  copyNodes,
  kindOf,
  moveNodes,
  newEdge,
  newId,
  pasteNodes,
  removeNodes,
  reuseCanvas,
  toCanvas,
  toDocument,
  type ProposedConnection,
} from "./graphMapping";
import { documentOf, graphEdge, graphNode, testCatalog } from "./testCatalog";

const graph = {
  ...documentOf(
    [
      graphNode("p", "official.price_series@1", 10, 20, { instrument: "SAMPLE:ALPHA", __appearance: { width: 300 } }),
      graphNode("r", "official.rsi@1", 300.5, -40, { period: 5 }),
      graphNode("c", "official.compare@1", 600, 0),
      graphNode("gone", "vendor.retired@3", 0, 400, { kept: [1, 2] }),
    ],
    [
      graphEdge("e1", "p", "value", "r", "series"),
      graphEdge("e2", "r", "value", "c", "left"),
      graphEdge("e3", "gone", "out", "c", "right"),
    ],
  ),
  viewport: { x: -12.5, y: 40, zoom: 0.75 },
};

describe("document and canvas", () => {
  it("maps every node and cable in document order and back to the same document", () => {
    const model = toCanvas(graph, testCatalog, ["r"]);
    expect(model.nodes.map((n) => [n.id, n.type, n.position, n.selected])).toEqual([
      ["p", "strategy", { x: 10, y: 20 }, false],
      ["r", "strategy", { x: 300.5, y: -40 }, true],
      ["c", "strategy", { x: 600, y: 0 }, false],
      ["gone", "strategy", { x: 0, y: 400 }, false],
    ]);
    expect(model.nodes[0].data.params).toBe(graph.nodes[0].params);
    expect(model.viewport).toBe(graph.viewport);
    expect(toDocument(model.nodes, model.edges, model.viewport)).toEqual(graph);
  });

  it("styles a cable by its source port's type, and mutes one whose source kind is unknown", () => {
    const [series, , unknown] = toCanvas(graph, testCatalog).edges;
    expect(series).toEqual({
      id: "e1",
      source: "p",
      target: "r",
      sourceHandle: "value",
      targetHandle: "series",
      type: "cable",
      style: { stroke: "var(--port-series)", strokeWidth: 1.6 },
      className: "is-port-series",
    });
    expect(unknown.style).toEqual({ stroke: "var(--text-muted)", strokeWidth: 1.6 });
    expect(unknown).not.toHaveProperty("className");
    expect(toCanvas(graph, null).edges[0].style?.stroke).toBe("var(--text-muted)");
  });

  it("writes missing handles as empty port texts", () => {
    const edge = { id: "x", source: "a", target: "b", type: "cable" as const, sourceHandle: null, targetHandle: undefined };
    expect(toDocument([], [edge], graph.viewport).edges).toEqual([{ id: "x", source: "a", sourcePort: "", target: "b", targetPort: "" }]);
  });

  it("a rebuild keeps unchanged node and cable objects and the measured size of changed ones", () => {
    const first = toCanvas(graph, testCatalog);
    first.nodes[0] = { ...first.nodes[0], measured: { width: 224, height: 128 } };
    first.nodes[1] = { ...first.nodes[1], measured: { width: 240, height: 128 } };
    const next = { ...graph, nodes: moveNodes(graph, new Map([["r", { x: 1, y: 2 }]])).nodes, edges: [...graph.edges.slice(0, 2)] };
    const rebuilt = reuseCanvas(first, toCanvas(next, testCatalog, ["c"]));
    expect(rebuilt.nodes[0]).toBe(first.nodes[0]);
    expect(rebuilt.nodes[1]).not.toBe(first.nodes[1]);
    expect(rebuilt.nodes[1]).toMatchObject({ position: { x: 1, y: 2 }, measured: { width: 240, height: 128 } });
    expect(rebuilt.nodes[2]).toMatchObject({ selected: true });
    expect(rebuilt.nodes[2]).not.toBe(first.nodes[2]);
    expect(rebuilt.edges).toEqual(first.edges.slice(0, 2));
    expect(rebuilt.edges[0]).toBe(first.edges[0]);
  });

  it("moving nodes replaces only the nodes that moved", () => {
    const moved = moveNodes(graph, new Map([["p", { x: 10, y: 20 }], ["c", { x: 601, y: 0 }]]));
    expect(moved.nodes[0]).toBe(graph.nodes[0]);
    expect(moved.nodes[2]).toEqual({ ...graph.nodes[2], x: 601 });
    expect(moveNodes(graph, new Map([["p", { x: 10, y: 20 }]]))).toBe(graph);
  });
});

it("lists the ports each node's cables use", () => {
  const ports = cablePortsByNode(graph.edges);
  expect(ports("r")).toEqual({ inputs: new Set(["series"]), outputs: new Set(["value"]) });
  expect(ports("c")).toEqual({ inputs: new Set(["left", "right"]), outputs: new Set() });
  expect(ports("nowhere")).toEqual({ inputs: new Set(), outputs: new Set() });
});

describe("a click on a cable", () => {
  const model = toCanvas(graph, testCatalog, ["r"]);
  model.edges[2] = { ...model.edges[2], selected: true };

  it.each<[string, boolean, object]>([
    ["selects it alone", false, { nodes: [{ type: "select", id: "r", selected: false }], edges: [{ type: "select", id: "e1", selected: true }, { type: "select", id: "e3", selected: false }] }],
    ["adds it with the multi-selection key", true, { nodes: [], edges: [{ type: "select", id: "e1", selected: true }] }],
  ])("%s", (_, adding, changes) => {
    expect(cableClick(model, "e1", adding)).toEqual(changes);
  });

  it("with the multi-selection key takes a selected cable out; a cable that is gone changes nothing", () => {
    expect(cableClick(model, "e3", true)).toEqual({ nodes: [], edges: [{ type: "select", id: "e3", selected: false }] });
    expect(cableClick(model, "e9", true)).toEqual({ nodes: [], edges: [] });
  });
});

describe("canConnect", () => {
  const kinds = kindOf(graph);
  const existing = toCanvas(graph, testCatalog).edges;
  const proposal = (source: string, sourceHandle: string, target: string, targetHandle: string): ProposedConnection => ({
    source,
    sourceHandle,
    target,
    targetHandle,
  });

  // Each row breaks the rule at one point and keeps it everywhere before that point.
  it.each<[string, ProposedConnection, boolean]>([
    ["a node to itself, even on matching ports", proposal("r", "value", "r", "series"), false],
    ["an output the source kind does not declare", proposal("p", "close", "c", "right"), false],
    ["a source whose kind left the catalog", proposal("gone", "out", "r", "series"), false],
    ["a condition into a series input", proposal("c", "value", "r", "series"), false],
    ["an input the target kind does not declare", proposal("p", "value", "c", "middle"), false],
    ["an input that already has a source", proposal("p", "value", "c", "left"), false],
    ["a free input of the same type", proposal("p", "value", "c", "right"), true],
  ])("%s: %s", (_, connection, allowed) => {
    expect(canConnect(connection, kinds, existing.slice(0, 2), testCatalog)).toBe(allowed);
  });

  it("a new edge carries a fresh id and the source port's styling", () => {
    const edge = newEdge(proposal("c", "value", "x", "signal"), testCatalog, kinds);
    expect(edge).toMatchObject({ source: "c", sourceHandle: "value", target: "x", targetHandle: "signal", className: "is-port-condition" });
    expect(edge.id).toMatch(/^[0-9a-f-]{36}$/);
  });
});

describe("identifiers", () => {
  afterEach(() => vi.unstubAllGlobals());

  it("are UUID version 4 texts, or time and random digits in base 36 without random UUIDs", () => {
    expect(newId()).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    vi.stubGlobal("crypto", {});
    vi.spyOn(Date, "now").mockReturnValue(1_700_000_000_000);
    vi.spyOn(Math, "random").mockReturnValue(0.5);
    expect(newId()).toBe(`${(1_700_000_000_000).toString(36)}-i`);
    vi.restoreAllMocks();
  });
});

describe("copy, paste and remove", () => {
  const base = documentOf(
    [graphNode("a", "official.price_series@1", 0, 0), graphNode("b", "official.rsi@1", 100, 50, { period: 5 }), graphNode("lone", "official.add@1", -20, 300)],
    [graphEdge("ab", "a", "value", "b", "series"), graphEdge("b-out", "b", "value", "elsewhere", "left")],
  );

  it("copies the selection with the edges inside it and pastes new ids 32 down and right, the same offset every time", () => {
    const clipboard = copyNodes(base, ["a", "b", "lone"]);
    expect(clipboard.nodes.map((n) => n.id)).toEqual(["a", "b", "lone"]);
    expect(clipboard.edges.map((e) => e.id)).toEqual(["ab"]);
    expect(clipboard.nodes[1].params).not.toBe(base.nodes[1].params);

    const once = pasteNodes(base, clipboard);
    const added = once.graph.nodes.slice(3);
    expect(once.graph.nodes.slice(0, 3)).toEqual(base.nodes);
    expect(added.map((n) => [n.kind, n.x, n.y])).toEqual([
      ["official.price_series@1", 32, 32],
      ["official.rsi@1", 132, 82],
      ["official.add@1", 12, 332],
    ]);
    expect(once.selected).toEqual(added.map((n) => n.id));
    expect(new Set([...base.nodes, ...added].map((n) => n.id)).size).toBe(6);
    const [edge] = once.graph.edges.slice(2);
    expect(edge).toMatchObject({ source: added[0].id, sourcePort: "value", target: added[1].id, targetPort: "series" });
    expect(edge.id).not.toBe("ab");

    const twice = pasteNodes(once.graph, clipboard);
    expect(twice.graph.nodes.slice(6).map((n) => [n.x, n.y])).toEqual(added.map((n) => [n.x, n.y]));
    expect(twice.graph.edges).toHaveLength(4);
  });

  it("removing a node removes every connection into and out of it", () => {
    const left = removeNodes(base, ["b"]);
    expect(left.nodes.map((n) => n.id)).toEqual(["a", "lone"]);
    expect(left.edges).toEqual([]);
    expect(removeNodes(base, ["lone"]).edges).toEqual(base.edges);
  });
});

describe("cablePath", () => {
  it.each([
    ["short and level: the 40 minimum", { x: 0, y: 0 }, { x: 60, y: 0 }, "M0,0 C40,0 20,0 60,0"],
    ["long: half the distance", { x: 0, y: 0 }, { x: 300, y: 10 }, "M0,0 C150,0 150,10 300,10"],
    ["steep: half the rise, at most 240 of it", { x: 0, y: 0 }, { x: 20, y: 1000 }, "M0,0 C120,0 -100,1000 20,1000"],
    ["target behind: bows out by half the way back", { x: 100, y: 0 }, { x: 40, y: 20 }, "M100,0 C170,0 -30,20 40,20"],
    ["far behind: at most 100 more, never past 320", { x: 0, y: 0 }, { x: -600, y: 0 }, "M0,0 C320,0 -920,0 -600,0"],
    ["fractions and tiny values in plain digits", { x: 0.5, y: 1e-7 }, { x: 100.25, y: 2 }, "M0.5,0.0000001 C50.375,0.0000001 50.375,2 100.25,2"],
  ])("%s", (_, from, to, path) => {
    expect(cablePath(from, to)).toBe(path);
  });
});

import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { setTransport } from "../shell/ipc";
import { createFakeCore } from "../shell/ipc/fakeTransport";
import { installMemoryStorage } from "../testing/memoryStorage";
import { connect, type CheckConnection } from "./connectFlow";
import { PORT_RULE_MESSAGE, STALE_CONNECTION_MESSAGE } from "./diagnostics";
import type { GraphDocument, GraphEdge } from "../shared/graphDocument";
import { DocumentSession } from "./session/documentSession";
import { documentOf, graphEdge, graphNode, testCatalog } from "./testCatalog";

const start = documentOf(
  [
    graphNode("p", "official.price_series@1"),
    graphNode("r", "official.rsi@1", 300),
    graphNode("c", "official.compare@1", 600),
    graphNode("proto", "prototype.basic@1", 0, 300),
    graphNode("candles", "official.candles@1", 0, 500),
  ],
  [graphEdge("e1", "p", "value", "r", "series")],
);

let session: DocumentSession;
beforeEach(() => {
  vi.useFakeTimers();
  installMemoryStorage();
  session = new DocumentSession("env", structuredClone(start), () => Promise.resolve());
});
afterEach(() => {
  session.dispose();
  vi.useRealTimers();
});

const drop = (source: string, sourceHandle: string, target: string, targetHandle: string) => ({ source, sourceHandle, target, targetHandle });

describe("connect flow", () => {
  it.each([
    ["a node to itself", drop("r", "value", "r", "series")],
    ["candles into a series input", drop("candles", "value", "c", "left")],
    ["an input that has a source", drop("c", "value", "r", "series")],
    ["a prototype's output", drop("proto", "output", "r", "series")],
    ["into a prototype", drop("p", "value", "proto", "input")],
  ])("refuses %s on the page without asking the core", async (_, proposed) => {
    const check = vi.fn<CheckConnection>();
    expect(await connect(session, proposed, testCatalog, check)).toBe(PORT_RULE_MESSAGE);
    expect(check).not.toHaveBeenCalled();
    expect(session.getSnapshot().graph.edges).toHaveLength(1);
  });

  it("adds an accepted cable as one undo step, after the core saw the graph without it", async () => {
    const sent: [GraphDocument, GraphEdge][] = [];
    const check: CheckConnection = async (graph, edge) => void sent.push([structuredClone(graph), edge]);
    expect(await connect(session, drop("r", "value", "c", "left"), testCatalog, check)).toBeNull();
    const [graph, edge] = sent[0];
    expect(graph.edges).toEqual(start.edges);
    expect(edge).toMatchObject({ source: "r", sourcePort: "value", target: "c", targetPort: "left" });
    expect(session.getSnapshot().graph.edges).toEqual([...start.edges, edge]);
    session.undo();
    expect(session.getSnapshot().graph.edges).toEqual(start.edges);
  });

  it("passes the core's refusal on and changes nothing", async () => {
    setTransport(createFakeCore({ strategy_validate_connection: () => { throw "unit: Price currency differs from the market context."; } }));
    expect(await connect(session, drop("p", "value", "c", "left"), testCatalog)).toBe("unit: Price currency differs from the market context.");
    expect(session.getSnapshot()).toMatchObject({ graph: start, canUndo: false });
    setTransport(null);
  });

  it("adds nothing when the graph changed while the core was checking; a pan meanwhile does not count", async () => {
    const edit: CheckConnection = async () => session.edit({ ...session.getSnapshot().graph, nodes: session.getSnapshot().graph.nodes.slice(1) });
    expect(await connect(session, drop("r", "value", "c", "left"), testCatalog, edit)).toBe(STALE_CONNECTION_MESSAGE);
    expect(session.getSnapshot().graph.edges).toEqual(start.edges);

    const pan: CheckConnection = async () => session.moveViewport({ x: 50, y: 0, zoom: 1 });
    expect(await connect(session, drop("r", "value", "c", "left"), testCatalog, pan)).toBeNull();
    expect(session.getSnapshot().graph).toMatchObject({ viewport: { x: 50 }, edges: [start.edges[0], { source: "r", target: "c" }] });
  });
});

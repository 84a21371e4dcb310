import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { KeyPress } from "../shell/commands/chord";
import { CommandRegistry } from "../shell/commands/commandRegistry";
import { installMemoryStorage } from "../testing/memoryStorage";
import { canvasCommands, pageClipboard } from "./canvasCommands";
import { DocumentSession } from "./session/documentSession";
import { documentOf, graphEdge, graphNode, testCatalog } from "./testCatalog";

const start = documentOf(
  [graphNode("p", "official.price_series@1", 0, 0), graphNode("r", "official.rsi@1", 300, 0), graphNode("c", "official.compare@1", 600, 0)],
  [graphEdge("pr", "p", "value", "r", "series"), graphEdge("rc", "r", "value", "c", "left")],
);

let session: DocumentSession;
let registry: CommandRegistry;
const view = { fit: vi.fn(), zoomIn: vi.fn(), zoomOut: vi.fn() };
const NODE = { width: 200, height: 100 };
const boxes = () => session.getSnapshot().graph.nodes.map((n) => ({ x: n.x, y: n.y, ...NODE }));

const key = (chord: string, target = false) => {
  const parts = chord.split("+");
  const press: KeyPress = {
    key: parts[parts.length - 1],
    code: "",
    ctrlKey: parts.includes("Ctrl"),
    altKey: false,
    shiftKey: parts.includes("Shift"),
    metaKey: false,
    isComposing: false,
  };
  return registry.shortcut(press, target);
};
const graph = () => session.getSnapshot().graph;
const ids = () => graph().nodes.map((n) => n.id);
const positions = () => graph().nodes.map((n) => [n.x, n.y]);

beforeEach(() => {
  vi.useFakeTimers();
  installMemoryStorage();
  pageClipboard.set(null);
  session = new DocumentSession("env", structuredClone(start), () => Promise.resolve());
  registry = new CommandRegistry();
  registry.register(canvasCommands({ session, catalog: testCatalog, centre: () => ({ x: 40, y: 400 }), occupied: boxes, sizeOf: () => NODE, ...view }));
  registry.setContext("strategy");
});
afterEach(() => {
  session.dispose();
  vi.useRealTimers();
});

describe("canvas commands", () => {
  it("work only in the strategy context, and keys are left to text fields", () => {
    session.select(["p"]);
    registry.setContext("explorer");
    expect(key("Delete")).toBe(false);
    registry.setContext("strategy");
    expect(key("Delete", true)).toBe(false);
    expect(ids()).toEqual(["p", "r", "c"]);
  });

  it("Delete with nothing selected does nothing; with nodes selected it removes them and their cables in one undo step", () => {
    expect(key("Delete")).toBe(false);
    session.select(["r", "gone"]);
    expect(key("Delete")).toBe(true);
    expect(graph()).toMatchObject({ nodes: [{ id: "p" }, { id: "c" }], edges: [] });
    expect(session.getSnapshot().selected).toEqual([]);
    expect(key("Ctrl+z")).toBe(true);
    expect(graph()).toEqual(start);
    expect(key("Ctrl+Shift+Z")).toBe(true);
    expect(ids()).toEqual(["p", "c"]);
    key("Ctrl+z");
    expect(key("Ctrl+y")).toBe(true);
    expect(ids()).toEqual(["p", "c"]);
    expect(key("Ctrl+y")).toBe(false);
  });

  it("Ctrl+D twice duplicates the selection, then the duplicates, 32 down and right each time", () => {
    session.select(["p", "r"]);
    key("Ctrl+d");
    const first = session.getSnapshot().selected;
    expect(first).toHaveLength(2);
    key("Ctrl+d");
    expect(positions()).toEqual([[0, 0], [300, 0], [600, 0], [32, 32], [332, 32], [64, 64], [364, 64]]);
    expect(graph().edges.map((e) => [ids().indexOf(e.source), ids().indexOf(e.target)])).toEqual([[0, 1], [1, 2], [3, 4], [5, 6]]);
    expect(pageClipboard.get()).toBeNull();
    key("Ctrl+z");
    expect(ids()).toHaveLength(5);
  });

  it("paste is available once something was copied and places the copy at the same offset each time", () => {
    expect(registry.available(registry.get("graph.paste")!)).toBe(false);
    session.select(["c"]);
    key("Ctrl+c");
    expect(registry.available(registry.get("graph.paste")!)).toBe(true);
    key("Ctrl+v");
    key("Ctrl+v");
    expect(positions().slice(3)).toEqual([[632, 32], [632, 32]]);
    expect(session.getSnapshot().selected).toEqual([ids()[4]]);
  });

  it("select all; adding a node puts its defaults at the centre, or the nearest free place, and selects it", () => {
    key("Ctrl+a");
    expect(session.getSnapshot().selected).toEqual(["p", "r", "c"]);
    expect(registry.list().filter((c) => c.id.startsWith("graph.add.")).map((c) => c.label)).toContain("Add RSI");
    expect(registry.get("graph.add.market.symbol_reference@1")).toBeUndefined();
    registry.execute("graph.add.official.rsi@1");
    const added = graph().nodes[3];
    expect(added).toMatchObject({ kind: "official.rsi@1", x: 40, y: 400, params: { period: 14 } });
    expect(session.getSnapshot().selected).toEqual([added.id]);
    registry.execute("graph.add.official.rsi@1");
    registry.execute("graph.add.official.rsi@1");
    const [a, b, c] = boxes().slice(3);
    expect([b.x, b.y]).not.toEqual([a.x, a.y]);
    const apart = (p: typeof a, q: typeof a) => p.x >= q.x + q.width || q.x >= p.x + p.width || p.y >= q.y + q.height || q.y >= p.y + p.height;
    expect([apart(a, b), apart(a, c), apart(b, c)]).toEqual([true, true, true]);
  });

  it("view commands reach the canvas", () => {
    key("Ctrl+0");
    key("Ctrl+=");
    key("Ctrl+-");
    expect([view.fit, view.zoomIn, view.zoomOut].map((f) => f.mock.calls.length)).toEqual([1, 1, 1]);
  });
});

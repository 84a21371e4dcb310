import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { setTransport } from "../../shell/ipc";
import { createFakeCore, type FakeCore } from "../../shell/ipc/fakeTransport";
import { installMemoryStorage } from "../../testing/memoryStorage";
import type { GraphDocument, GraphNode } from "../../shared/graphDocument";
import { draftKey, readDraft } from "./draftJournal";
import { closeSession, flushSession, openSession } from "./sessions";

const node = (id: string, x = 0): GraphNode => ({ id, kind: "official.rsi@1", x, y: 0, params: {} });
const graph = (nodes: GraphNode[], viewport = { x: 0, y: 0, zoom: 1 }): GraphDocument => ({ formatVersion: 1, nodes, edges: [], viewport });
const moved = (g: GraphDocument, x: number) => ({ ...g, nodes: [node("a", x)] });

let storage: Map<string, string>;
let core: FakeCore;
let saves: GraphDocument[];
let environment = 0;
let id: string;

beforeEach(() => {
  vi.useFakeTimers();
  storage = installMemoryStorage();
  saves = [];
  id = `env-${++environment}`;
  core = createFakeCore({
    environment_load: () => graph([node("a")]),
    environment_save: (args) => void saves.push(args.graph as GraphDocument),
  });
  setTransport(core);
});
afterEach(() => {
  closeSession(id);
  setTransport(null);
  vi.useRealTimers();
});

/** A save that waits until the test settles it. */
function holdSaves() {
  const held: { resolve: () => void; reject: (text: string) => void; graph: GraphDocument }[] = [];
  core.handle("environment_save", (args) => new Promise<null>((resolve, reject) => held.push({ resolve: () => resolve(null), reject, graph: args.graph as GraphDocument })));
  return held;
}

const xs = (g: GraphDocument) => g.nodes.map((n) => n.x);

describe("history", () => {
  it("keeps the latest 100 of 101 edits", async () => {
    const session = await openSession(id);
    for (let x = 1; x <= 101; x++) session.edit(moved(session.getSnapshot().graph, x));
    let undone = 0;
    while (session.getSnapshot().canUndo) {
      session.undo();
      undone++;
    }
    expect(undone).toBe(100);
    expect(xs(session.getSnapshot().graph)).toEqual([1]);
    session.undo();
    expect(xs(session.getSnapshot().graph)).toEqual([1]);
  });

  it("undoes a drag through many positions in one step; apply always takes a step of its own", async () => {
    const session = await openSession(id);
    session.begin();
    for (let x = 1; x <= 20; x++) session.edit(moved(session.getSnapshot().graph, x));
    session.apply(moved(session.getSnapshot().graph, 500));
    session.edit(moved(session.getSnapshot().graph, 501));
    session.end();
    session.undo();
    expect(xs(session.getSnapshot().graph)).toEqual([500]);
    session.undo();
    expect(xs(session.getSnapshot().graph)).toEqual([20]);
    session.undo();
    expect(xs(session.getSnapshot().graph)).toEqual([0]);
    expect(session.getSnapshot()).toMatchObject({ canUndo: false, canRedo: true });
  });

  it("ignores edits that leave nodes and edges as they are", async () => {
    const session = await openSession(id);
    const before = session.getSnapshot();
    session.edit({ ...graph([node("a")]), viewport: { x: 5, y: 5, zoom: 2 } });
    expect(session.getSnapshot()).toBe(before);
  });

  it("undo and redo keep the current viewport and the selection of nodes that still exist; a new edit clears redo", async () => {
    const session = await openSession(id);
    session.edit(graph([node("a"), node("b")]));
    session.select(["a", "b"]);
    session.moveViewport({ x: 40, y: -10, zoom: 1.5 });
    session.undo();
    expect(session.getSnapshot()).toMatchObject({ graph: graph([node("a")], { x: 40, y: -10, zoom: 1.5 }), selected: ["a"], canRedo: true });
    session.redo();
    expect(session.getSnapshot().graph.nodes.map((n) => n.id)).toEqual(["a", "b"]);
    session.undo();
    session.edit(graph([node("c")]));
    expect(session.getSnapshot().canRedo).toBe(false);
  });

  it("publishes a selection only when it changes", async () => {
    const session = await openSession(id);
    const listener = vi.fn();
    session.subscribe(listener);
    session.select(["a"]);
    session.select(["a"]);
    expect(listener).toHaveBeenCalledTimes(1);
  });
});

describe("saving", () => {
  it("saves 400 ms after the last change, and a pan without an undo step", async () => {
    const session = await openSession(id);
    expect(session.getSnapshot().status).toEqual({ state: "idle" });
    session.moveViewport({ x: 10, y: 0, zoom: 1 });
    await vi.advanceTimersByTimeAsync(300);
    session.moveViewport({ x: 20, y: 0, zoom: 1 });
    await vi.advanceTimersByTimeAsync(399);
    expect(saves).toEqual([]);
    expect(session.getSnapshot()).toMatchObject({ status: { state: "saving" }, canUndo: false });
    expect(JSON.parse(storage.get(draftKey(id))!).viewport.x).toBe(20);
    await vi.advanceTimersByTimeAsync(1);
    expect(saves.map((g) => g.viewport.x)).toEqual([20]);
    expect(session.getSnapshot().status).toEqual({ state: "saved" });
    expect(storage.has(draftKey(id))).toBe(false);
  });

  it("saves again what changed while a save was in flight, and reports saved only after the last round", async () => {
    const held = holdSaves();
    const session = await openSession(id);
    session.edit(moved(session.getSnapshot().graph, 1));
    const flushed = flushSession(id);
    session.edit(moved(session.getSnapshot().graph, 2));
    await vi.advanceTimersByTimeAsync(400);
    expect(held).toHaveLength(1);
    held[0].resolve();
    await vi.advanceTimersByTimeAsync(0);
    expect(held.map((h) => xs(h.graph))).toEqual([[1], [2]]);
    expect(session.getSnapshot().status).toEqual({ state: "saving" });
    held[1].resolve();
    expect(await flushed).toBe(true);
    expect(session.getSnapshot().status).toEqual({ state: "saved" });
    await vi.advanceTimersByTimeAsync(1000);
    expect(held).toHaveLength(2);
  });

  it("a rejected save shows the core's text, keeps the draft, answers false, and the next change tries again", async () => {
    core.handle("environment_save", () => {
      throw "invalid graph: duplicate node: a";
    });
    const session = await openSession(id);
    session.edit(graph([node("a"), node("a", 5)]));
    expect(await flushSession(id)).toBe(false);
    expect(session.getSnapshot().status).toEqual({ state: "error", message: "invalid graph: duplicate node: a" });
    expect(readDraft(id)?.nodes).toHaveLength(2);

    core.handle("environment_save", (args) => void saves.push(args.graph as GraphDocument));
    session.edit(graph([node("a"), node("b", 5)]));
    await vi.advanceTimersByTimeAsync(400);
    expect(saves).toHaveLength(1);
    expect(session.getSnapshot().status).toEqual({ state: "saved" });
    expect(readDraft(id)).toBeNull();
  });

  it("a flush with nothing left to save after a change reports saved without a call", async () => {
    const session = await openSession(id);
    session.edit(moved(session.getSnapshot().graph, 9));
    session.undo();
    expect(await session.flush()).toBe(true);
    expect(saves).toEqual([]);
    expect(session.getSnapshot().status).toEqual({ state: "saved" });
    expect(storage.has(draftKey(id))).toBe(false);
  });
});

describe("sessions", () => {
  it("loads once, over its own copy of the answer", async () => {
    const answer = graph([node("a")]);
    core.handle("environment_load", () => answer);
    const [first, second] = await Promise.all([openSession(id), openSession(id)]);
    expect(first).toBe(second);
    expect(core.calls.filter((c) => c.name === "environment_load")).toEqual([{ name: "environment_load", args: { id } }]);
  });

  it("does not keep a failed load: the next opening loads again", async () => {
    core.handle("environment_load", () => {
      throw "damaged file: expected value at line 1 column 1";
    });
    await expect(openSession(id)).rejects.toBe("damaged file: expected value at line 1 column 1");
    core.handle("environment_load", () => graph([]));
    expect((await openSession(id)).getSnapshot().graph.nodes).toEqual([]);
  });

  it("flushes as saved when no session is open", async () => {
    expect(await flushSession("never-opened")).toBe(true);
  });

  it("closing drops the session and its draft; a save in flight finishes but nothing further happens", async () => {
    const held = holdSaves();
    const session = await openSession(id);
    const listener = vi.fn();
    session.subscribe(listener);
    session.edit(moved(session.getSnapshot().graph, 1));
    const flushed = session.flush();
    listener.mockClear();
    closeSession(id);
    await vi.advanceTimersByTimeAsync(0);
    expect(storage.has(draftKey(id))).toBe(false);
    session.edit(moved(session.getSnapshot().graph, 2));
    held[0].resolve();
    expect(await flushed).toBe(false);
    await vi.advanceTimersByTimeAsync(1000);
    expect(held).toHaveLength(1);
    expect(listener).not.toHaveBeenCalled();
    expect(storage.has(draftKey(id))).toBe(false);
    expect(await openSession(id)).not.toBe(session);
  });
});

describe("drafts", () => {
  const valid = { formatVersion: 1, nodes: [node("a")], edges: [{ id: "e", source: "a", sourcePort: "out", target: "a", targetPort: "in" }], viewport: { x: 0, y: 0, zoom: 0.5 } };

  it.each<[string, unknown, boolean]>([
    ["a whole document", valid, true],
    ["viewport zoom 0", { ...valid, viewport: { x: 0, y: 0, zoom: 0 } }, false],
    ["no viewport", { ...valid, viewport: undefined }, false],
    ["a node without params", { ...valid, nodes: [{ id: "a", kind: "k", x: 0, y: 0 }] }, false],
    ["a node with null params", { ...valid, nodes: [{ ...node("a"), params: null }] }, false],
    ["a node at a non-number position", { ...valid, nodes: [{ ...node("a"), x: "1" }] }, false],
    ["an edge without a target", { ...valid, edges: [{ id: "e", source: "a" }] }, false],
    ["format version 2", { ...valid, formatVersion: 2 }, false],
    ["text that is not JSON", "{\"formatVersion\":1", false],
  ])("%s: offered %s", (_, value, offered) => {
    storage.set(draftKey("d"), typeof value === "string" ? value : JSON.stringify(value));
    expect(readDraft("d") !== null).toBe(offered);
  });
});

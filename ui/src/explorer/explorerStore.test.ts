import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { setTransport } from "../shell/ipc";
import { createFakeCore, type FakeCommand, type FakeCore } from "../shell/ipc/fakeTransport";
import { installMemoryStorage } from "../testing/memoryStorage";
import type { ExplorerItem } from "../shared/explorerItem";
import { EXPLORER_KEY, createExplorerStore } from "./explorerStore";
import { canDrop } from "./placement";

const folder = (id: string, name: string, parent: string | null = null): ExplorerItem => ({ id, parent, kind: "folder", name });
const env = (id: string, name: string, parent: string | null = null): ExplorerItem => ({ id, parent, kind: "environment", name });

let storage: Map<string, string>;
let core: FakeCore;
let nextId: number;

beforeEach(() => {
  storage = installMemoryStorage();
  nextId = 0;
});
afterEach(() => setTransport(null));

/** A model over a small in-memory explorer; `over` replaces commands. */
async function model(items: ExplorerItem[], over: Record<string, FakeCommand> = {}) {
  const held = items.map((i) => ({ ...i }));
  core = createFakeCore({
    explorer_list: () => held,
    explorer_create: (a) => ({ id: `new-${++nextId}`, parent: a.parent ?? null, kind: a.kind, name: String(a.name).trim() }),
    explorer_rename: (a) => ({ ...held.find((i) => i.id === a.id)!, name: String(a.name).trim() }),
    explorer_move: (a) => ({ ...held.find((i) => i.id === a.id)!, parent: a.parent ?? null }),
    explorer_delete: (a) => [a.id, ...held.filter((i) => i.parent === a.id).map((i) => i.id)].sort(),
    ...over,
  });
  setTransport(core);
  const store = createExplorerStore();
  await store.getState().load();
  return store;
}

const sent = (name: string) => core.calls.filter((c) => c.name === name).map((c) => c.args);
const stored = () => JSON.parse(storage.get(EXPLORER_KEY) ?? "null");

describe("create", () => {
  it("names three folders in one place New folder, New folder 2, New folder 3, and a freed name is taken again", async () => {
    const store = await model([]);
    for (let i = 0; i < 3; i++) {
      store.getState().select(null);
      await store.getState().create("folder");
    }
    expect(store.getState().items.map((i) => [i.name, i.parent])).toEqual([
      ["New folder", null],
      ["New folder 2", null],
      ["New folder 3", null],
    ]);
    await store.getState().remove("new-1");
    store.getState().select(null);
    await store.getState().create("folder");
    expect(sent("explorer_create").at(-1)).toEqual({ parent: null, kind: "folder", name: "New folder" });
  });

  it.each([
    ["nothing selected: the top level", null, null],
    ["a selected folder: inside it", "box", "box"],
    ["a selected environment in a folder: beside it", "inner", "box"],
    ["a selection no longer listed: the top level", "gone", null],
  ])("%s", async (_, selectedId, parent) => {
    const store = await model([folder("box", "Box"), env("inner", "Inner", "box")]);
    store.getState().select(selectedId);
    await store.getState().create("environment");
    expect(sent("explorer_create")).toEqual([{ parent, kind: "environment", name: "New environment" }]);
  });

  it("compares names without case among the parent's children only", async () => {
    const store = await model([folder("box", "Box"), env("a", "NEW ENVIRONMENT"), env("b", "new environment 2", "box")]);
    await store.getState().create("environment");
    store.getState().select("box");
    await store.getState().create("environment");
    expect(sent("explorer_create").map((a) => (a as { name: string }).name)).toEqual(["New environment 2", "New environment"]);
  });

  it("selects and expands, opens an environment and starts renaming it", async () => {
    const store = await model([folder("box", "Box")]);
    store.getState().select("box");
    await store.getState().create("environment");
    expect(store.getState()).toMatchObject({ selectedId: "new-1", openId: "new-1", renamingId: "new-1" });
    expect([...store.getState().expanded]).toEqual(["box"]);
    await store.getState().create("folder");
    expect(store.getState()).toMatchObject({ selectedId: "new-2", openId: "new-1", renamingId: "new-2" });
  });
});

describe("rename", () => {
  it.each([
    ["unchanged", "Alpha", false],
    ["unchanged once trimmed", " \u00a0Alpha\t", false],
    ["only the case changed", "alpha", true],
    ["a new name, sent as typed", "  Beta ", true],
  ])("%s", async (_, text, sends) => {
    const store = await model([env("a", "Alpha")]);
    store.getState().startRename("a");
    await store.getState().rename("a", text);
    expect(store.getState().renamingId).toBeNull();
    expect(sent("explorer_rename")).toEqual(sends ? [{ id: "a", name: text }] : []);
  });

  it("replaces the listed item with the answer, in place", async () => {
    const store = await model([env("a", "Alpha"), env("b", "Beta")]);
    await store.getState().rename("a", "  Gamma ");
    expect(store.getState().items.map((i) => i.name)).toEqual(["Gamma", "Beta"]);
  });
});

describe("drag and drop", () => {
  const items = [folder("top", "Top"), folder("mid", "Mid", "top"), folder("low", "Low", "mid"), env("e", "E", "top")];

  it.each([
    ["a folder onto itself", "mid", "mid", false],
    ["a folder into a folder inside it", "top", "low", false],
    ["no dragged id", "", "top", false],
    ["a folder into another branch", "low", "top", true],
    ["anything to the top level", "top", null, true],
  ])("%s", (_, dragged, target, allowed) => {
    expect(canDrop(items, dragged, target)).toBe(allowed);
  });

  it("sends nothing into the folder that already holds the item; otherwise moves and expands the target", async () => {
    const store = await model(items);
    await store.getState().move("e", "top");
    expect(sent("explorer_move")).toEqual([]);
    await store.getState().move("e", "low");
    await store.getState().move("mid", null);
    expect(sent("explorer_move")).toEqual([
      { id: "e", parent: "low" },
      { id: "mid", parent: null },
    ]);
    expect(store.getState().items.find((i) => i.id === "e")!.parent).toBe("low");
    expect([...store.getState().expanded]).toEqual(["low"]);
  });
});

describe("remove", () => {
  it("drops every answered id and clears the open and selected item among them", async () => {
    const store = await model([folder("box", "Box"), env("in", "In", "box"), env("out", "Out")]);
    store.getState().open("in");
    store.getState().toggle("box");
    await store.getState().remove("box");
    expect(store.getState().items.map((i) => i.id)).toEqual(["out"]);
    expect(store.getState()).toMatchObject({ openId: null, selectedId: null });
    expect([...store.getState().expanded]).toEqual(["box"]);
  });
});

describe("failures", () => {
  it.each([
    ["create", "Could not create: an item with that name already exists in this folder", (s) => s.create("folder")],
    ["rename", "Could not rename: invalid name: it cannot be empty", (s) => s.rename("a", "   x")],
    ["move", "Could not move: the destination is not a folder", (s) => s.move("a", "b")],
    ["remove", "Could not delete: disk error: read-only", (s) => s.remove("a")],
  ] as [string, string, (s: ReturnType<ReturnType<typeof createExplorerStore>["getState"]>) => Promise<void>][])(
    "%s shows its label and the core's text and changes nothing",
    async (_, message, act) => {
      const fail = (text: string) => () => {
        throw text;
      };
      const store = await model([env("a", "A"), env("b", "B")], {
        explorer_create: fail("an item with that name already exists in this folder"),
        explorer_rename: fail("invalid name: it cannot be empty"),
        explorer_move: fail("the destination is not a folder"),
        explorer_delete: fail("disk error: read-only"),
      });
      const before = store.getState().items;
      await act(store.getState());
      expect(store.getState().error).toBe(message);
      expect(store.getState().items).toBe(before);
      await store.getState().rename("a", "A");
      expect(store.getState().error).toBeNull();
    },
  );

  it("reads an error object's message, and anything else as unknown error", async () => {
    let reason: unknown = new Error("boom");
    const store = createExplorerStore({
      list: async () => [],
      create: async () => {
        throw reason;
      },
      rename: async () => env("a", "A"),
      move: async () => env("a", "A"),
      remove: async () => [],
    });
    await store.getState().create("folder");
    expect(store.getState().error).toBe("Could not create: boom");
    reason = 42;
    await store.getState().create("folder");
    expect(store.getState().error).toBe("Could not create: unknown error");
  });

  it("a failed listing shows its message, leaves the stored view alone and the buttons working", async () => {
    storage.set(EXPLORER_KEY, JSON.stringify({ formatVersion: 1, openId: "x", selectedId: null, expanded: [] }));
    const store = await model([], { explorer_list: () => { throw "the data folder was not found: unknown path"; } });
    expect(store.getState()).toMatchObject({ loaded: true, error: "The explorer could not be opened: the data folder was not found: unknown path" });
    expect(stored().openId).toBe("x");
    await store.getState().create("environment");
    expect(store.getState().items).toHaveLength(1);
    expect(stored().openId).toBe("new-1");
  });
});

describe("view state", () => {
  const items = [folder("box", "Box"), env("in", "In", "box")];

  it("restores value by value what names listed items; an open folder is not restored, a selected one is", async () => {
    storage.set(EXPLORER_KEY, JSON.stringify({ formatVersion: 1, openId: "box", selectedId: "box", expanded: ["box", "gone", 3] }));
    const store = await model(items);
    expect(store.getState()).toMatchObject({ openId: null, selectedId: "box" });
    expect([...store.getState().expanded]).toEqual(["box"]);
  });

  it.each([
    ["another version", { formatVersion: 2, openId: "in", selectedId: "in", expanded: ["box"] }],
    ["not JSON", "{"],
  ])("ignores %s", async (_, value) => {
    storage.set(EXPLORER_KEY, typeof value === "string" ? value : JSON.stringify(value));
    const store = await model(items);
    expect(store.getState()).toMatchObject({ openId: null, selectedId: null });
    expect(store.getState().expanded.size).toBe(0);
  });

  it("keeps what was set before the listing answered, lists once, and stores every change", async () => {
    storage.set(EXPLORER_KEY, JSON.stringify({ formatVersion: 1, openId: "in", selectedId: "in", expanded: ["box"] }));
    let answer!: (items: ExplorerItem[]) => void;
    core = createFakeCore({ explorer_list: () => new Promise((resolve) => (answer = resolve)) });
    setTransport(core);
    const store = createExplorerStore();
    const listing = store.getState().load();
    store.getState().select("box");
    void store.getState().load();
    answer(items);
    await listing;
    expect(store.getState()).toMatchObject({ openId: "in", selectedId: "box" });
    expect(sent("explorer_list")).toHaveLength(1);
    store.getState().close();
    expect(stored()).toEqual({ formatVersion: 1, openId: null, selectedId: "box", expanded: ["box"] });
  });

  it("keeps items created while the first listing was on its way", async () => {
    let answer!: (items: ExplorerItem[]) => void;
    core = createFakeCore({
      explorer_list: () => new Promise((resolve) => (answer = resolve)),
      explorer_create: () => env("made", "New environment"),
    });
    setTransport(core);
    const store = createExplorerStore();
    const listing = store.getState().load();
    await store.getState().create("environment");
    answer([env("old", "Old")]);
    await listing;
    expect(store.getState().items.map((i) => i.id)).toEqual(["old", "made"]);
  });

  it("adopts an item made elsewhere once, selecting it and opening an environment", async () => {
    const store = await model([]);
    store.getState().adopt(env("ai", "From AI"));
    store.getState().adopt(env("ai", "From AI"));
    expect(store.getState().items).toHaveLength(1);
    expect(store.getState()).toMatchObject({ selectedId: "ai", openId: "ai" });
    store.getState().adopt(folder("f", "F"));
    expect(store.getState()).toMatchObject({ selectedId: "f", openId: "ai" });
  });
});

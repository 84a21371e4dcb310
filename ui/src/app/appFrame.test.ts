import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { openSession } from "../canvas/session/sessions";
import { createExplorerStore } from "../explorer/explorerStore";
import type { ExplorerItem } from "../shared/explorerItem";
import { installMemoryStorage } from "../testing/memoryStorage";
import { CommandRegistry } from "../shell/commands/commandRegistry";
import { DockingStore } from "../shell/docking/dockingStore";
import { setTransport } from "../shell/ipc";
import { createFakeCore } from "../shell/ipc/fakeTransport";
import { createAppStore, persistLayout } from "./appStore";
import { bindTabsToExplorer } from "./bindTabs";
import { closeTab } from "./closeTab";
import { globalCommands } from "./globalCommands";

const env = (id: string, name = id): ExplorerItem => ({ id, parent: null, kind: "environment", name });

let storage: Map<string, string>;

beforeEach(() => {
  storage = installMemoryStorage();
});
afterEach(() => setTransport(null));

async function frame(items: ExplorerItem[] | string, stored: Record<string, unknown> = {}) {
  for (const [k, v] of Object.entries(stored)) storage.set(k, JSON.stringify(v));
  const core = createFakeCore({
    explorer_list: () => {
      if (typeof items === "string") throw items;
      return items;
    },
    explorer_create: (a) => ({ id: `new-${a.name}`, parent: a.parent ?? null, kind: a.kind, name: a.name }),
  });
  setTransport(core);
  const app = createAppStore();
  const explorer = createExplorerStore();
  bindTabsToExplorer(app, explorer);
  persistLayout(app);
  const docking = new DockingStore({ read: () => null, write: () => {}, view: () => ({ width: 1100, height: 720 }), onResize: () => {} });
  const registry = new CommandRegistry();
  registry.register(globalCommands({ app, explorer, docking, closeTab: (id) => void closeTab(app, explorer, id) }));
  await explorer.getState().load();
  return { app, explorer, registry, core };
}

const tabsKey = (tabs: string[]) => ({ "velmar.tabs.v1": { formatVersion: 1, tabs } });
const openKey = (openId: string) => ({ "velmar.explorer.v1": { formatVersion: 1, openId, selectedId: openId, expanded: [] } });

describe("tabs and the explorer", () => {
  it("restores the open environment, drops vanished tabs and stores the result", async () => {
    const { app } = await frame([env("a"), env("b")], { ...tabsKey(["gone", "a"]), ...openKey("b") });
    expect(app.getState().tabs).toEqual(["a", "b"]);
    expect(JSON.parse(storage.get("velmar.tabs.v1")!)).toEqual({ formatVersion: 1, tabs: ["a", "b"] });
  });

  it("a failed first listing leaves the stored tabs alone", async () => {
    const { app, explorer } = await frame("disk error: gone", tabsKey(["a", "b"]));
    expect(explorer.getState().error).toBe("The explorer could not be opened: disk error: gone");
    expect(app.getState().tabs).toEqual(["a", "b"]);
    expect(JSON.parse(storage.get("velmar.tabs.v1")!).tabs).toEqual(["a", "b"]);
  });

  it("closing the active middle tab of three opens the rightmost; the last shows Welcome", async () => {
    const { app, explorer } = await frame([env("a"), env("b"), env("c")], { ...tabsKey(["a", "b", "c"]), ...openKey("b") });
    await closeTab(app, explorer, "b");
    expect(app.getState().tabs).toEqual(["a", "c"]);
    expect(explorer.getState().openId).toBe("c");
    await closeTab(app, explorer, "a");
    expect(explorer.getState().openId).toBe("c");
    await closeTab(app, explorer, "c");
    expect(explorer.getState().openId).toBeNull();
  });
});

describe("tabs and document sessions", () => {
  it("a tab whose save fails stays open; deleting its environment drops the session and its draft", async () => {
    const { app, explorer, core } = await frame([env("a"), env("b")], { ...tabsKey(["a", "b"]), ...openKey("a") });
    core.handle("environment_load", () => ({ formatVersion: 1, nodes: [], edges: [], viewport: { x: 0, y: 0, zoom: 1 } }));
    core.handle("environment_save", () => {
      throw "disk error: No space left on device";
    });
    core.handle("explorer_delete", (a) => [a.id]);
    const session = await openSession("a");
    session.moveViewport({ x: 1, y: 0, zoom: 1 });
    await closeTab(app, explorer, "a");
    expect(app.getState().tabs).toEqual(["a", "b"]);
    expect(explorer.getState().openId).toBe("a");
    expect(storage.has("velmar.draft.v1.a")).toBe(true);

    await explorer.getState().remove("a");
    expect(app.getState().tabs).toEqual(["b"]);
    expect(explorer.getState().openId).toBeNull();
    expect(storage.has("velmar.draft.v1.a")).toBe(false);
    expect(await openSession("a")).not.toBe(session);
  });
});

describe("global commands", () => {
  it("New environment waits for the first listing and works only in Strategy", async () => {
    const { app, explorer, registry } = await frame([env("New environment")]);
    app.getState().setActive("market");
    expect(registry.execute("file.newEnvironment")).toBe(false);
    app.getState().setActive("strategy");
    expect(registry.execute("file.newEnvironment")).toBe(true);
    await Promise.resolve();
    await new Promise((r) => setTimeout(r, 0));
    expect(explorer.getState().openId).toBe("new-New environment 2");
    expect(app.getState().tabs).toContain("new-New environment 2");
  });

  it("Escape restores a maximised panel, and the Engine toggle clears maximised", async () => {
    const { app, registry } = await frame([]);
    const escape = { key: "Escape", code: "Escape", ctrlKey: false, altKey: false, shiftKey: false, metaKey: false, isComposing: false };
    expect(registry.shortcut(escape, false)).toBe(false);
    registry.execute("view.maximizePanel");
    expect(app.getState().layout.panel).toMatchObject({ open: true, maximized: true });
    expect(registry.shortcut(escape, false)).toBe(true);
    expect(app.getState().layout.panel).toMatchObject({ open: true, maximized: false });
    registry.execute("view.maximizePanel");
    registry.execute("view.engine");
    expect(app.getState().layout.panel).toMatchObject({ open: false, maximized: false });
    expect(JSON.parse(storage.get("velmar.ui.v1")!).panel).toMatchObject({ open: false, maximized: false });
  });

  it("lists the View menu's themes under Theme after the panel commands", async () => {
    const { registry } = await frame([]);
    const view = registry.list().filter((c) => c.menu === "View");
    expect(view.slice(-7).map((c) => [c.id, c.section])).toEqual([
      ["view.restorePanel", undefined],
      ...["classic", "dither", "lines", "grid", "galaxy", "silk"].map((id) => [`view.theme.${id}`, "Theme"]),
    ]);
    expect(registry.get("view.theme.classic")!.checked!()).toBe(true);
  });
});

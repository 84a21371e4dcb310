import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { graphNode, documentOf } from "../canvas/testCatalog";
import { setTransport } from "../shell/ipc";
import { createFakeCore, type FakeCore } from "../shell/ipc/fakeTransport";
import { installMemoryStorage } from "../testing/memoryStorage";
import { startAiControl, type AiControl } from "./aiControl";
import { AI_SWITCH_KEY } from "./aiSwitch";
import type { McpStatus, ToolRequest } from "./mcpCommands";
import { createTestHost, type TestHost } from "./testHost";

const status = (enabled: boolean): McpStatus => ({ enabled, command: "/opt/velmar/velmar", args: ["--mcp"] });
const OTHER_WINDOW = "AI control is already on in another VELMAR window. Turn it off there first.";

let core: FakeCore;
let storage: Map<string, string>;
let host: TestHost;
let control: AiControl | null;
let replies: { id: number; ok: boolean; value: unknown }[];
let serving: boolean;

beforeEach(() => {
  storage = installMemoryStorage();
  host = createTestHost();
  replies = [];
  serving = false;
  core = createFakeCore({
    mcp_status: () => status(serving),
    mcp_set_enabled: ({ enabled }) => status((serving = enabled as boolean)),
    mcp_reply: (args) => void replies.push(args as (typeof replies)[number]),
  });
  setTransport(core);
  control = null;
});
afterEach(() => {
  control?.stop();
  host.sessions.forEach((s) => s.dispose());
  setTransport(null);
});

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));
const commandNames = () => core.calls.map((c) => c.name);

async function start() {
  control = startAiControl(host);
  await settle();
  return control.store;
}

function request(id: number, method: string, params: unknown = {}, deadline = Date.now() + 110_000): ToolRequest {
  return { id, method, params, deadline };
}

/** A promise the test settles by hand. */
function gate() {
  let open!: () => void;
  const shut = new Promise<void>((resolve) => (open = resolve));
  return { shut, open };
}

describe("the switch at start and from the dialog", () => {
  it.each([
    ["nothing stored", undefined, ["mcp_status"]],
    ["a string for enabled", '{"formatVersion":1,"enabled":"true"}', ["mcp_status"]],
    ["unreadable JSON", "{enabled", ["mcp_status"]],
    ["on, whatever its version", '{"formatVersion":7,"enabled":true}', ["mcp_set_enabled"]],
  ])("%s", async (_case, stored, calls) => {
    if (stored !== undefined) storage.set(AI_SWITCH_KEY, stored);
    const store = await start();
    expect(commandNames()).toEqual(calls);
    expect(core.calls[0].args).toEqual(calls[0] === "mcp_set_enabled" ? { enabled: true } : {});
    expect(store.getState().status).toEqual(status(calls[0] === "mcp_set_enabled"));
  });

  it("a window that cannot turn on at start shows why and keeps the stored switch for the next start", async () => {
    storage.set(AI_SWITCH_KEY, '{"formatVersion":1,"enabled":true}');
    core.handle("mcp_set_enabled", () => {
      throw OTHER_WINDOW;
    });
    const store = await start();
    expect(store.getState()).toMatchObject({ status: null, error: OTHER_WINDOW });
    expect(storage.get(AI_SWITCH_KEY)).toBe('{"formatVersion":1,"enabled":true}');
  });

  it("turning on while another window serves keeps the switch off and the storage as it was", async () => {
    const store = await start();
    core.handle("mcp_set_enabled", () => {
      throw OTHER_WINDOW;
    });
    await store.getState().setEnabled(true);
    expect(store.getState()).toMatchObject({ status: status(false), error: OTHER_WINDOW });
    expect(storage.has(AI_SWITCH_KEY)).toBe(false);
  });

  it("a change the core accepted is stored and clears the error", async () => {
    const store = await start();
    store.setState({ error: "earlier" });
    await store.getState().setEnabled(true);
    expect(store.getState()).toMatchObject({ status: status(true), error: null });
    expect(JSON.parse(storage.get(AI_SWITCH_KEY)!)).toEqual({ formatVersion: 1, enabled: true });
    await store.getState().setEnabled(false);
    expect(JSON.parse(storage.get(AI_SWITCH_KEY)!)).toEqual({ formatVersion: 1, enabled: false });
  });

  it("when requests cannot be listened for, the error says so", async () => {
    setTransport({ ...core, ready: () => Promise.reject("the event stream is closed") });
    const store = await start();
    expect(store.getState()).toMatchObject({ status: status(false), error: "AI requests cannot be received: the event stream is closed" });
  });
});

describe("relayed calls", () => {
  beforeEach(() => {
    storage.set(AI_SWITCH_KEY, '{"formatVersion":1,"enabled":true}');
  });

  it("run one at a time in arrival order, each answered once and recorded", async () => {
    const store = await start();
    const catalogGate = gate();
    const catalog = host.catalog;
    host.catalog = async () => {
      await catalogGate.shut;
      return catalog();
    };
    core.emit("mcp://request", request(1, "list_node_types"));
    core.emit("mcp://request", request(2, "list_environments"));
    await settle();
    expect(replies).toEqual([]);
    catalogGate.open();
    await settle();
    expect(replies.map((r) => [r.id, r.ok])).toEqual([
      [1, true],
      [2, true],
    ]);
    expect(replies[1].value).toEqual([
      { id: "env-1", name: "Trend" },
      { id: "env-2", name: "Swing" },
    ]);
    expect(store.getState().activity).toMatchObject({ method: "list_environments", ok: true });
    expect(store.getState().activity).not.toHaveProperty("message");
  });

  it("a call whose deadline passes while an earlier one runs changes nothing, but a reading call still answers", async () => {
    await start();
    const held = gate();
    host.datasets = async () => {
      await held.shut;
      return host.manifests;
    };
    const soon = Date.now() + 30;
    core.emit("mcp://request", request(1, "list_datasets"));
    core.emit("mcp://request", request(2, "add_node", { environment: "env-1", kind: "official.sma@1" }, soon));
    core.emit("mcp://request", request(3, "list_datasets", {}, soon));
    await new Promise((resolve) => setTimeout(resolve, 50));
    held.open();
    await settle();
    expect(replies).toEqual([
      { id: 1, ok: true, value: expect.any(Array) },
      { id: 2, ok: false, value: "Cancelled: AI control was turned off or the call timed out. Nothing was changed." },
      { id: 3, ok: true, value: expect.any(Array) },
    ]);
    expect(host.sessions.get("env-1")!.getSnapshot().graph.nodes).toEqual([]);
  });

  it("a cancelled call and calls after the owner turns off fail their liveness test", async () => {
    const store = await start();
    host.graphs.set("env-1", documentOf([graphNode("a", "official.rsi@1")]));
    core.emit("mcp://cancel", { id: 1 });
    core.emit("mcp://request", request(1, "remove_node", { environment: "env-1", node: "a" }));
    await settle();
    expect(replies[0]).toMatchObject({ id: 1, ok: false, value: expect.stringMatching(/^Cancelled: .* Nothing was changed\.$/) });

    const answer = gate();
    core.handle("mcp_set_enabled", async () => {
      await answer.shut;
      return status(false);
    });
    core.emit("mcp://request", request(2, "remove_node", { environment: "env-1", node: "a" }));
    void store.getState().setEnabled(false);
    await settle();
    expect(replies[1]).toMatchObject({ id: 2, ok: false, value: expect.stringMatching(/^Cancelled: /) });
    expect(host.sessions.get("env-1")!.getSnapshot().graph.nodes).toHaveLength(1);
    answer.open();
  });

  it.each([
    ["a command's rejected text", () => Promise.reject("not_found: no environment env-1"), "VELMAR could not run get_graph: not_found: no environment env-1"],
    ["an error's message", () => Promise.reject(new Error("disk full")), "VELMAR could not run get_graph: disk full"],
    ["anything else", () => Promise.reject({ code: 1 }), "VELMAR could not run get_graph: The tool failed."],
  ])("a failure of %s reaches the client with the tool's name", async (_case, session, text) => {
    const store = await start();
    host.session = session;
    core.emit("mcp://request", request(4, "get_graph", { environment: "env-1" }));
    await settle();
    expect(replies).toEqual([{ id: 4, ok: false, value: text }]);
    expect(store.getState().activity).toMatchObject({ method: "get_graph", ok: false, message: text });
  });

  it("a success reply that fails is followed by a failure reply", async () => {
    await start();
    let first = true;
    core.handle("mcp_reply", (args) => {
      replies.push(args as (typeof replies)[number]);
      if (first) {
        first = false;
        throw "Invalid argument `value`";
      }
      return null;
    });
    core.emit("mcp://request", request(5, "list_environments"));
    await settle();
    expect(replies.map((r) => [r.ok, r.value])).toEqual([
      [true, expect.any(Array)],
      [false, "VELMAR could not run list_environments: Invalid argument `value`"],
    ]);
  });

  it("no call is carried out once AI control is stopped", async () => {
    await start();
    control!.stop();
    await settle();
    core.emit("mcp://request", request(6, "list_environments"));
    await settle();
    expect(replies).toEqual([]);
  });
});

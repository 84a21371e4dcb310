import { afterEach, describe, expect, it, vi } from "vitest";
import { Channel, invoke, listen, setTransport } from "./ipc";
import { createFakeCore } from "./ipc/fakeTransport";
import { createLoopbackTransport } from "./ipc/loopbackTransport";
import { decodeReply, encodeCall } from "./ipc/webkitWire";

afterEach(() => setTransport(null));

describe("invoke over the in-memory core", () => {
  it("answers values and rejects with the core's text", async () => {
    const core = createFakeCore({
      explorer_list: () => [{ id: "a" }],
      world_data: () => {
        throw "World data answered unchanged before any snapshot was kept";
      },
    });
    setTransport(core);
    await expect(invoke("explorer_list")).resolves.toEqual([{ id: "a" }]);
    await expect(invoke("world_data", { refresh: true })).rejects.toBe(
      "World data answered unchanged before any snapshot was kept",
    );
    await expect(invoke("Catalog_get")).rejects.toBe("Command Catalog_get not found");
  });

  it("delivers events until the listener is removed, and channel messages in order", async () => {
    const core = createFakeCore({
      download_update: (args) => {
        const id = (args.onProgress as { channel: number }).channel;
        core.send(id, { downloaded: 1, total: 2 });
        core.send(id, { downloaded: 2, total: 2 });
        return null;
      },
    });
    setTransport(core);
    const seen: unknown[] = [];
    const off = await listen("updater://available", (p) => seen.push(p));
    core.emit("updater://available", null);
    off();
    core.emit("updater://available", null);
    expect(seen).toEqual([null]);

    const progress: unknown[] = [];
    await invoke("download_update", { onProgress: new Channel((m) => progress.push(m)) });
    expect(progress).toEqual([
      { downloaded: 1, total: 2 },
      { downloaded: 2, total: 2 },
    ]);
  });
});

describe("loopback host", () => {
  it("posts the arguments with the token and reads 200 and 400 answers", async () => {
    const fetch = vi.fn(async (url: string, _init: RequestInit) => {
      const ok = url.endsWith("/ipc/explorer_list");
      return new Response(JSON.stringify(ok ? [] : "the item does not exist"), { status: ok ? 200 : 400 });
    });
    const t = createLoopbackTransport({ origin: "http://127.0.0.1:4000", token: "t0k", fetch });
    await expect(t.call("explorer_list", {})).resolves.toEqual([]);
    await expect(t.call("explorer_rename", { id: "x", name: "y" })).rejects.toBe("the item does not exist");
    const [url, init] = fetch.mock.calls[1];
    expect(url).toBe("http://127.0.0.1:4000/ipc/explorer_rename");
    expect(init.method).toBe("POST");
    expect((init.headers as Record<string, string>)["X-Velmar-Token"]).toBe("t0k");
    expect(JSON.parse(init.body as string)).toEqual({ id: "x", name: "y" });
  });

  it("routes stream messages to events and channels once the stream is open", async () => {
    const stream = { onopen: null, onmessage: null } as unknown as EventSource;
    const t = createLoopbackTransport({
      origin: "http://127.0.0.1:4000",
      token: "a b",
      eventSource: (url) => {
        expect(url).toBe("http://127.0.0.1:4000/ipc/events?token=a%20b");
        return stream;
      },
    });
    const ready = t.ready();
    (stream.onopen as () => void)();
    await ready;
    const got: unknown[] = [];
    t.router.on("mcp://cancel", (p) => got.push(p));
    t.router.attachChannel(7, (m) => got.push(m));
    const push = (data: string) => (stream.onmessage as (e: { data: string }) => void)({ data });
    push(JSON.stringify({ kind: "event", event: "mcp://cancel", payload: { id: 3 } }));
    push(JSON.stringify({ kind: "channel", channel: 7, message: { downloaded: 5, total: null } }));
    push("not json");
    expect(got).toEqual([{ id: 3 }, { downloaded: 5, total: null }]);
  });
});

describe("window host wire form", () => {
  it.each([
    ['{"ok":true,"value":[1]}', { ok: true, value: [1] }],
    ['{"ok":true}', { ok: true, value: null }],
    ['{"ok":false,"error":"disk error: full"}', { ok: false, error: "disk error: full" }],
  ])("reads the reply %s", (text, reply) => {
    expect(decodeReply(text)).toEqual(reply);
  });

  it("refuses a reply of another shape and encodes calls as one text", () => {
    expect(() => decodeReply('{"value":1}')).toThrow("cannot read");
    expect(JSON.parse(encodeCall("explorer_list", {}))).toEqual({ command: "explorer_list", args: {} });
  });
});

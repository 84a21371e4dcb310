import { describe, expect, it } from "vitest";
import { installBrokenStorage, installMemoryStorage } from "../testing/memoryStorage";
import { defaultLayout, parseTabs, readLayout, readTabs, writeLayout } from "./layout";

const stored = (value: unknown) => ({ "velmar.ui.v1": JSON.stringify(value) });

describe("reading the layout", () => {
  it.each([
    [100, 180],
    [900, 520],
    [300.5, 300.5],
    ["300", 260],
    [null, 260],
  ])("sidebarWidth %j reads as %j", (width, expected) => {
    installMemoryStorage(stored({ formatVersion: 1, sidebarWidth: width }));
    expect(readLayout().sidebarWidth).toBe(expected);
  });

  it.each([
    [{ open: true, height: 50 }, { open: true, height: 90, maximized: false }],
    [{ open: true, height: 5000, maximized: true }, { open: true, height: 1200, maximized: true }],
    [{ open: false, maximized: true }, { open: false, height: 240, maximized: false }],
    [{ open: "yes", height: Infinity }, { open: false, height: 240, maximized: false }],
  ])("panel %j", (panel, expected) => {
    installMemoryStorage(stored({ formatVersion: 1, panel }));
    expect(readLayout().panel).toEqual({ ...expected, view: "engine" });
  });

  it("keeps only exact values for the flags and the workspace", () => {
    installMemoryStorage(
      stored({ formatVersion: 1, active: "market", contrast: true, explorerVisible: false, inspectorVisible: 0 }),
    );
    expect(readLayout()).toMatchObject({ active: "market", contrast: true, explorerVisible: false, inspectorVisible: true });
    installMemoryStorage(stored({ formatVersion: 1, active: "Market", contrast: "true" }));
    expect(readLayout()).toMatchObject({ active: "strategy", contrast: false });
  });

  it.each([
    ["another formatVersion", stored({ formatVersion: 2, sidebarWidth: 400, active: "market" })],
    ["text that is not JSON", { "velmar.ui.v1": "{oops" }],
    ["nothing stored", {}],
    ["a JSON array", stored([1])],
  ])("%s gives the default layout", (_, data) => {
    installMemoryStorage(data);
    expect(readLayout()).toEqual(defaultLayout);
  });

  it("reads the older width key only when the layout key is absent or empty", () => {
    installMemoryStorage({ "velmar.sidebarWidth": "300" });
    expect(readLayout()).toEqual({ ...defaultLayout, sidebarWidth: 300 });
    installMemoryStorage({ "velmar.ui.v1": "", "velmar.sidebarWidth": "" });
    expect(readLayout().sidebarWidth).toBe(180);
    installMemoryStorage({ "velmar.sidebarWidth": "wide" });
    expect(readLayout().sidebarWidth).toBe(260);
    installMemoryStorage({ ...stored({ formatVersion: 1 }), "velmar.sidebarWidth": "400" });
    expect(readLayout().sidebarWidth).toBe(260);
  });

  it("writes version 1 with the six fields, and survives broken storage", () => {
    const data = installMemoryStorage();
    writeLayout(defaultLayout);
    expect(JSON.parse(data.get("velmar.ui.v1")!)).toEqual({ formatVersion: 1, ...defaultLayout });
    installBrokenStorage();
    expect(readLayout()).toEqual(defaultLayout);
    expect(() => writeLayout(defaultLayout)).not.toThrow();
    expect(readTabs()).toEqual([]);
  });
});

describe("reading the tabs", () => {
  it("keeps texts of 1 to 64 characters, drops repeats, in order", () => {
    const long = "x".repeat(65);
    const max = "y".repeat(64);
    expect(parseTabs({ formatVersion: 1, tabs: ["a", "a", "", 7, long, "b", max] })).toEqual(["a", "b", max]);
  });

  it("reads the first 50 of 60 distinct ids", () => {
    const ids = Array.from({ length: 60 }, (_, i) => `env-${i}`);
    expect(parseTabs({ formatVersion: 1, tabs: ids })).toEqual(ids.slice(0, 50));
  });

  it.each([[{ formatVersion: 2, tabs: ["a"] }], [{ formatVersion: 1, tabs: "a" }], [null], ["a"]])(
    "%j gives no tabs",
    (value) => expect(parseTabs(value)).toEqual([]),
  );
});

import { describe, expect, it } from "vitest";
import { appearancePreset, STANDARD_PRESET } from "./appearance";
import { nodeFace, type KnownNodeFace } from "./nodeFace";
import { testCatalog } from "./testCatalog";

const known = (kind: string, connected: string[] = [], params: Record<string, unknown> = {}, selected = false) => {
  const face = nodeFace(kind, params, testCatalog.byKind.get(kind), STANDARD_PRESET, new Set(connected), selected);
  if (!face.known) throw new Error(`${kind} is not in the test catalog`);
  return face as KnownNodeFace;
};

const reference = (identity: Record<string, unknown>) => ({ marketReference: { formatVersion: 1, identity } });
const usable = { id: "ref-1", symbol: "BTCUSDT", name: "Bitcoin", assetClass: "Crypto", quoteCurrency: "USDT", availability: "api_not_configured" };

describe("node footer", () => {
  it.each([
    ["a source", "official.price_series@1", [], "Source node", true],
    ["inputs, none connected", "official.rsi@1", [], "0 / 1 inputs connected", false],
    ["every input connected", "official.compare@1", ["left", "right"], "2 / 2 inputs connected", true],
    ["only optional inputs, none connected", "official.world_series@1", [], "On the run candles", true],
    ["only optional inputs, one connected", "official.world_series@1", ["series"], "1 / 1 inputs connected", true],
    ["a prototype", "prototype.basic@1", ["input"], "Non-executable prototype", false],
    ["a market reference", "market.symbol_reference@1", [], "Instrument reference", false],
  ])("%s (%s)", (_, kind, connected, text, dot) => {
    expect(known(kind, connected).footer).toEqual({ text, connected: dot });
  });

  it("counts distinct connected inputs and marks the dot only when every required one is connected", () => {
    const twoInputs = { ...testCatalog.byKind.get("official.add@1")!, inputs: [
      { id: "left", label: "left", type: "series", optional: false },
      { id: "right", label: "right", type: "series", optional: true },
    ] };
    const face = nodeFace("official.add@1", {}, twoInputs, STANDARD_PRESET, new Set(["right"]), false) as KnownNodeFace;
    expect(face.footer).toEqual({ text: "1 / 2 inputs connected", connected: false });
  });
});

describe("node box", () => {
  it("stored appearance overrides the category default; classes follow size and ports", () => {
    const face = known("official.rsi@1", [], { __appearance: { width: 1000, tag: 42, borderColor: "#ABCDEF" } }, true);
    expect(face.className).toBe("strategy-node cat-indicator is-selected");
    expect(face.appearance).toMatchObject({ width: 520, height: 128, tag: "RSI", borderColor: "#abcdef" });
    expect(known("official.rsi@1", [], { __appearance: { width: 150, height: 80 } }).className).toBe("strategy-node cat-indicator is-compact is-narrow");
    expect(known("strategy.long_entry@1").className).toBe("strategy-node cat-simulation is-dense");
  });

  it("a prototype keeps the preset's size and reads as a prototype; its handles cannot connect", () => {
    const face = known("prototype.basic@1");
    expect(face).toMatchObject({ kicker: "Prototype", title: "Prototype", connectable: false });
    expect(face.appearance).toMatchObject({ width: 180, height: 92, radius: 6 });
  });

  it("ports show their label capitalised, their type colour and a tooltip", () => {
    expect(known("official.compare@1").outputs).toEqual([
      { id: "value", label: "Value", type: "condition", color: "var(--port-condition)", className: "is-port-condition", tooltip: "value (condition)" },
    ]);
  });

  it("a market reference is titled by its symbol, or marked invalid without a usable identity", () => {
    const good = known("market.symbol_reference@1", [], reference(usable));
    expect(good).toMatchObject({ kicker: "Market reference", title: "BTCUSDT", context: "Crypto · USDT" });
    expect(good.appearance).toMatchObject({ tag: "BTCUSDT", width: 224, height: 128 });
    const bad = known("market.symbol_reference@1", [], reference({ ...usable, availability: "live" }));
    expect(bad).toMatchObject({ title: "Invalid market reference", context: "Unavailable identity · Unknown currency" });
  });

  it("a kind that left the catalog is an unavailable box with its kind", () => {
    expect(nodeFace("vendor.retired@3", {}, undefined, appearancePreset("galaxy", false), new Set(), true)).toEqual({
      known: false,
      className: "strategy-node is-unknown is-selected",
      kind: "vendor.retired@3",
    });
  });
});

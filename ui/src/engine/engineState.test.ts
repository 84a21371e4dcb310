import { describe, expect, it } from "vitest";
import { installBrokenStorage, installMemoryStorage } from "../testing/memoryStorage";
import { ENGINE_KEY, mergeEngineState, pruneEngineState, readEngineState, validateEngineState } from "./engineState";

const ID = "a".repeat(64);
const market = { symbol: "BTCUSDT", interval: "1h", from: "2024-01-01", to: "2024-01-31" };
const store = (environments: unknown, formatVersion: unknown = 1) =>
  installMemoryStorage({ [ENGINE_KEY]: JSON.stringify({ formatVersion, environments }) });
const stored = (data: Map<string, string>) => JSON.parse(data.get(ENGINE_KEY)!);

describe("validating one environment's state", () => {
  it.each<[string, Record<string, unknown>, Record<string, unknown>]>([
    ["run ids of 64 lowercase hex digits", { backtestRunId: ID, calculationRunId: ID.toUpperCase(), csvId: ID.slice(1) }, { backtestRunId: ID }],
    ["whole counts up to 999,999,999", { calculationIndex: 999_999_999, scroll: 1.5 }, { calculationIndex: 999_999_999 }],
    ["negative and too large counts", { calculationIndex: -1, scroll: 1e9 }, {}],
    ["the two sources and strategies", { source: "binance", strategy: "graph" }, { source: "binance" }],
    ["a holdout of 25", { holdout: 25 }, {}],
    ["the holdout choices", { holdout: "cutoff" }, { holdout: "cutoff" }],
    ["a holdout written as text", { holdout: "20" }, {}],
    ["a market", { market }, { market }],
    ["a market with an unknown interval", { market: { ...market, interval: "2h" } }, {}],
    ["a market with a day in another form", { market: { ...market, to: "2024-1-31" } }, {}],
    ["a market with a symbol of 21", { market: { ...market, symbol: "A".repeat(21) } }, {}],
    ["cost drafts as texts", { draft: { initialCapital: "500", feePct: "", slippagePct: "0.05" } }, { draft: { initialCapital: "500", feePct: "", slippagePct: "0.05" } }],
    ["a cost draft given as a number", { draft: { initialCapital: 500, feePct: "0.1", slippagePct: "0.05" } }, {}],
    ["an event draft of 33 characters", { eventDraft: { beforeMinutes: "1".repeat(33), afterMinutes: "0" } }, {}],
    ["compare pairs", { comparePairs: ["BTCUSDT", "ETHUSDT"] }, { comparePairs: ["BTCUSDT", "ETHUSDT"] }],
    ["compare pairs with an empty text", { comparePairs: ["BTCUSDT", ""] }, {}],
    ["seven compare pairs", { comparePairs: Array(7).fill("BTCUSDT") }, {}],
  ])("keeps only %s", (_, value, kept) => {
    expect(validateEngineState(value)).toEqual(kept);
  });

  it("keeps a comparison's sound rows and drops the whole comparison for seven rows or a bad request", () => {
    const rows = [
      { symbol: "BTCUSDT", runId: ID },
      { symbol: "", runId: ID },
      { symbol: "ETHUSDT", error: "e".repeat(401), runId: "short" },
      { symbol: "SOLUSDT", error: "No data" },
      "row",
    ];
    expect(validateEngineState({ comparison: { request: market, heldOut: "true", rows } })).toEqual({
      comparison: {
        request: market,
        heldOut: false,
        rows: [{ symbol: "BTCUSDT", runId: ID }, { symbol: "ETHUSDT" }, { symbol: "SOLUSDT", error: "No data" }],
      },
    });
    expect(validateEngineState({ comparison: { request: market, heldOut: true, rows: Array(7).fill({ symbol: "X" }) } })).toEqual({});
    expect(validateEngineState({ comparison: { request: { ...market, from: 1 }, rows: [] } })).toEqual({});
    expect(validateEngineState({ comparison: { request: market, rows: {} } })).toEqual({});
  });
});

describe("reading", () => {
  it.each([
    ["version 2", () => store({ e: { holdout: 20 } }, 2)],
    ["environments as a list", () => installMemoryStorage({ [ENGINE_KEY]: JSON.stringify({ formatVersion: 1, environments: [] }) })],
    ["text that is not JSON", () => installMemoryStorage({ [ENGINE_KEY]: "{" })],
    ["a state that is not an object", () => store({ e: [1] })],
    ["broken storage", installBrokenStorage],
  ])("%s reads as empty", (_, install) => {
    install();
    expect(readEngineState("e")).toEqual({});
  });

  it("an id that names an inherited property is no environment", () => {
    store({});
    expect(readEngineState("constructor")).toEqual({});
  });
});

describe("merging and pruning", () => {
  it("lays changes over the valid state, removes absent fields and keeps the other environments as stored", () => {
    const data = store({ other: { anything: 1 }, e: { holdout: 25, scroll: 10, backtestRunId: ID }, last: {} });
    mergeEngineState("e", { scroll: 20, backtestRunId: undefined, source: "csv" });
    expect(stored(data)).toEqual({ formatVersion: 1, environments: { other: { anything: 1 }, e: { scroll: 20, source: "csv" }, last: {} } });
    expect(Object.keys(stored(data).environments)).toEqual(["other", "e", "last"]);
  });

  it("after foreign-version storage writes a fresh record of this environment only", () => {
    const data = store({ other: { scroll: 1 } }, 2);
    mergeEngineState("e", { holdout: 30 });
    expect(stored(data)).toEqual({ formatVersion: 1, environments: { e: { holdout: 30 } } });
  });

  it("stores changes as given; they are checked when read back", () => {
    store({});
    mergeEngineState("e", { holdout: 25 as never, scroll: 3 });
    expect(readEngineState("e")).toEqual({ scroll: 3 });
  });

  it("prunes refused environments and writes only when one went", () => {
    const data = store({ a: { scroll: 1 }, b: { scroll: 2 } });
    const before = data.get(ENGINE_KEY);
    pruneEngineState(() => true);
    expect(data.get(ENGINE_KEY)).toBe(before);
    pruneEngineState((id) => id === "b");
    expect(stored(data).environments).toEqual({ b: { scroll: 2 } });
  });

  it("survives storage that refuses every write", () => {
    installBrokenStorage();
    expect(() => mergeEngineState("e", { scroll: 1 })).not.toThrow();
    expect(() => pruneEngineState(() => false)).not.toThrow();
  });
});

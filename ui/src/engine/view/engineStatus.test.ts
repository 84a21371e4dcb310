import { describe, expect, it } from "vitest";
import type { GraphDocument } from "../../shared/graphDocument";
import type { DatasetManifest } from "../../api/engineCommands";
import { deriveEngine, engineStatus, type StatusInput } from "./engineStatus";

const manifest = (venue: string, rows = 2184) => ({ id: "d", rows, spec: { venue, intervalSeconds: 3600 } }) as DatasetManifest;

const ready: StatusInput = {
  source: "binance",
  mode: "canvas",
  chosen: undefined,
  requestProblem: null,
  timeframeProblem: null,
  downloading: false,
  canBacktest: true,
  invalid: [],
  days: 180,
};

describe("the status line", () => {
  it.each<[string, Partial<StatusInput>, string, string]>([
    ["own data not chosen", { source: "csv", requestProblem: "ignored" }, "Choose a market or one of your datasets.", "pending"],
    ["a request problem", { requestProblem: "From must be on or before To.", timeframeProblem: "x" }, "From must be on or before To.", "warning"],
    ["a timeframe problem", { timeframeProblem: "Run it on 4h.", downloading: true }, "Run it on 4h.", "warning"],
    ["a download", { downloading: true, invalid: ["Initial capital"] }, "Downloading and verifying each archive. A long range can take a minute.", "pending"],
    ["costs invalid", { invalid: ["Initial capital", "Fee per fill (%)", "Event window"] }, "Check Initial capital, Fee per fill (%) in Costs.", "warning"],
    ["only the event window invalid", { invalid: ["Event window"] }, "Check the event window in Events.", "warning"],
    ["a verified market", { chosen: manifest("Binance") }, "Ready · 2,184 verified candles", "ok"],
    ["own data", { source: "csv", chosen: manifest("UNVERIFIED", 600) }, "Ready · 600 candles", "ok"],
    ["nothing stored", { days: 1095 }, "Not downloaded yet · Run downloads 1,095 days first", "pending"],
    ["one day to download", { days: 1 }, "Not downloaded yet · Run downloads 1 day first", "pending"],
    ["no signals file", { mode: "signals", canBacktest: false, invalid: ["Event window"] }, "Choose a signals file. Its times must be candle open times of this market, in UTC.", "warning"],
    [
      "no Long entry",
      { canBacktest: false, chosen: manifest("Binance") },
      "Add a Long entry node and connect a condition to run a backtest. Run calculation works without it.",
      "warning",
    ],
  ])("%s", (_, over, text, tone) => {
    expect(engineStatus({ ...ready, ...over })).toEqual({ text, tone });
  });
});

describe("derived choices", () => {
  const graph = (timeframe?: string): GraphDocument => ({
    formatVersion: 1,
    nodes: [
      { id: "p", kind: "official.price_series@1", x: 0, y: 0, params: timeframe ? { timeframe } : {} },
      { id: "e", kind: "strategy.long_entry@1", x: 0, y: 0, params: {} },
    ],
    edges: [],
    viewport: { x: 0, y: 0, zoom: 1 },
  });
  const own = { id: "own", rows: 3, spec: { venue: "UNVERIFIED", intervalSeconds: 14400, symbol: "X" } } as DatasetManifest;
  const choices = {
    source: "csv" as const,
    market: { symbol: "BTCUSDT", interval: "1h", from: "2024-01-01", to: "2024-01-31" },
    latest: "2024-03-01",
    datasets: [own],
    csvId: "own",
    mode: "canvas" as const,
    hasSignals: false,
    working: false,
    downloading: false,
  };

  it("reads the interval of own data and checks the strategy's fixed timeframe against it, except in signals mode", () => {
    const canvas = deriveEngine(choices, graph("1h"));
    expect(canvas.chosen).toBe(own);
    expect(canvas.intervalName).toBe("4h");
    expect(canvas.timeframeProblem).toBe("This strategy's Price Series is fixed to 1h. Run it on 1h.");
    const signals = deriveEngine({ ...choices, mode: "signals", hasSignals: true }, graph("1h"));
    expect(signals.timeframeProblem).toBeNull();
    expect(signals.canBacktest).toBe(true);
  });

  it("needs the chosen own dataset to be in the list", () => {
    const gone = deriveEngine({ ...choices, datasets: [] }, graph());
    expect(gone.chosen).toBeUndefined();
    expect(gone.marketUsable).toBe(false);
  });
});

import { beforeEach, describe, expect, it, vi } from "vitest";
import type { GraphDocument } from "../../shared/graphDocument";
import { installMemoryStorage } from "../../testing/memoryStorage";
import type { DatasetManifest, DownloadRequest, RunReport } from "../../api/engineCommands";
import { RunRegistry } from "../runRegistry";
import { readEngineState } from "../engineState";
import { createRunController } from "../runController";
import { csvImportLimit } from "../runLimits";
import { beatCount } from "../comparison/comparison";
import { createEngineViewStore, CSV_TOO_LARGE, SIGNALS_NOT_TEXT, SIGNALS_TOO_LARGE, type EngineViewDeps } from "./engineViewStore";

const ENV = "env-1";
const NOW = Date.UTC(2024, 2, 1, 15);
const HOUR = 3_600_000;

const graph = (timeframe?: string): GraphDocument => ({
  formatVersion: 1,
  nodes: [
    { id: "price", kind: "official.price_series@1", x: 0, y: 0, params: timeframe ? { timeframe } : {} },
    { id: "entry", kind: "strategy.long_entry@1", x: 0, y: 0, params: {} },
  ],
  edges: [],
  viewport: { x: 0, y: 0, zoom: 1 },
});

/** A stored Binance dataset holding the request's whole days. */
function binance(request: DownloadRequest, id = `${request.symbol}-${request.to}`): DatasetManifest {
  const first = Date.parse(`${request.from}T00:00:00Z`);
  const last = Date.parse(`${request.to}T00:00:00Z`) + 24 * HOUR - HOUR;
  return {
    formatVersion: 1,
    id,
    contentSha256: "c",
    fileName: `${request.symbol}.csv`,
    state: "imported",
    marketKind: "spot",
    timestampMeaning: "open",
    spec: {
      symbol: request.symbol,
      venue: "Binance",
      baseCurrency: "B",
      quoteCurrency: "USDT",
      intervalSeconds: 3600,
      timestampFormat: "unix_millis",
      source: "s",
    },
    rows: (last - first) / HOUR + 1,
    firstTimestamp: first,
    lastTimestamp: last,
  };
}

function deferred<T>() {
  let resolve!: (v: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => ((resolve = res), (reject = rej)));
  return { promise, resolve, reject };
}
/** A run id as the core writes them: 64 lowercase hex digits, here from a short tag. */
const hexId = (tag: string) => [...tag].map((c) => c.charCodeAt(0).toString(16).padStart(2, "0")).join("").padEnd(64, "0").slice(0, 64);
const settle = () => new Promise((r) => setTimeout(r, 0));

/** A chosen file of the given bytes, or of a size that is never read. */
const file = (name: string, bytes: Uint8Array | number) => ({
  name,
  size: typeof bytes === "number" ? bytes : bytes.length,
  arrayBuffer: vi.fn(async () => (typeof bytes === "number" ? new ArrayBuffer(bytes) : bytes.slice().buffer)),
});

const market = { symbol: "BTCUSDT", interval: "1h", from: "2024-01-01", to: "2024-01-31" };

let registry: RunRegistry;
let commands: { [K in keyof EngineViewDeps["commands"]]: ReturnType<typeof vi.fn> };
let downloads: ((m: DatasetManifest) => void)[];

beforeEach(() => {
  installMemoryStorage();
  registry = new RunRegistry();
  downloads = [];
  commands = { list: vi.fn(async () => []), downloadBinance: vi.fn(), import: vi.fn(), run: vi.fn(), backtest: vi.fn() };
});

function view(g = graph(), restored = { calculation: null, comparison: null }) {
  const controllerCommands = { backtest: commands.backtest, ablation: vi.fn(), signals: vi.fn() };
  const controller = createRunController(ENV, g, {
    commands: controllerCommands,
    registry,
    cutoff: { get: () => Promise.resolve({ cutoff: null, required: false }), subscribe: () => () => {} },
  });
  const disconnectController = controller.getState().connect();
  const store = createEngineViewStore(ENV, g, restored, controller, {
    commands,
    registry,
    onDownloaded: (l) => {
      downloads.push(l);
      return () => void downloads.splice(downloads.indexOf(l), 1);
    },
    now: () => NOW,
  });
  const disconnect = store.getState().connect();
  return {
    store,
    controller,
    controllerCommands,
    state: () => store.getState(),
    close: () => {
      disconnect();
      disconnectController();
    },
  };
}

describe("initial choices", () => {
  it("start as BTCUSDT 1h over the 180 days ending yesterday, with three markets to compare", () => {
    const { state } = view();
    expect(state().latest).toBe("2024-02-29");
    expect(state().source).toBe("binance");
    expect(state().market).toEqual({ symbol: "BTCUSDT", interval: "1h", from: "2023-09-03", to: "2024-02-29" });
    expect(state().comparePairs).toEqual(["BTCUSDT", "ETHUSDT", "SOLUSDT"]);
    expect(state().mode).toBe("canvas");
  });

  it("follow the environment's shown run: own data becomes the chosen CSV, a signals run the strategy mode", () => {
    const own = { ...binance(market, "own"), spec: { ...binance(market).spec, venue: "UNVERIFIED" } };
    registry.setRun(ENV, { runId: "r", dataset: own, signalsFile: { sha256: "s" } } as RunReport);
    const { state } = view();
    expect([state().source, state().csvId, state().mode]).toEqual(["csv", "own", "signals"]);
  });

  it("move the market to the interval a canvas strategy is fixed to, and not in signals mode", () => {
    const { state } = view(graph("4h"));
    expect(state().market.interval).toBe("4h");
    state().setMode("signals");
    state().setMarket({ interval: "1h" });
    expect(state().market.interval).toBe("1h");
    state().setMode("canvas");
    expect(state().market.interval).toBe("4h");
    expect(readEngineState(ENV).market?.interval).toBe("4h");
  });
});

describe("ensureDataset", () => {
  it("runs on a stored exact match without a download, and downloads the same market one day longer", async () => {
    const stored = binance(market);
    const longer = { ...market, to: "2024-02-01" };
    const downloaded = binance(longer);
    commands.list.mockResolvedValueOnce([stored]).mockResolvedValueOnce([stored]);
    commands.downloadBinance.mockResolvedValue(downloaded);
    const { state } = view();
    state().setVisible(true);
    await settle();
    state().setMarket(market);
    expect(await state().ensureDataset()).toBe(stored.id);
    expect(commands.downloadBinance).not.toHaveBeenCalled();

    state().setMarket({ symbol: " btcusdt ", to: "2024-02-01" });
    const answer = state().ensureDataset();
    expect([state().working, state().downloading]).toEqual([true, true]);
    expect(await answer).toBe(downloaded.id);
    expect(commands.downloadBinance).toHaveBeenCalledWith({ ...longer, symbol: "BTCUSDT" });
    expect(state().datasets.map((d) => d.id)).toEqual([stored.id, downloaded.id]);
    expect([state().working, state().downloading]).toEqual([false, false]);
  });

  it("neither downloads nor answers for a market the request check refuses, or own data not chosen", async () => {
    const { state } = view();
    state().setMarket({ symbol: "BTC" });
    expect(await state().ensureDataset()).toBeNull();
    state().chooseDataset("");
    expect(await state().ensureDataset()).toBeNull();
    expect(commands.downloadBinance).not.toHaveBeenCalled();
  });

  it("shows a failed download in the toolbar and starts no run", async () => {
    commands.downloadBinance.mockRejectedValue("Binance has no BTCUSDT candles for 2024-01-05.");
    const { state, controllerCommands } = view();
    state().setMarket(market);
    await state().runBacktest("backtest");
    expect(state().downloadError).toBe("Binance has no BTCUSDT candles for 2024-01-05.");
    expect(controllerCommands.backtest).not.toHaveBeenCalled();
    state().setMarket({ symbol: "ETHUSDT" });
    expect(state().downloadError).toBeNull();
  });
});

describe("the operation counter", () => {
  it("drops a calculation overtaken by a later one, and every answer once the view is closed", async () => {
    const stored = binance(market);
    commands.list.mockResolvedValue([stored]);
    const first = deferred<unknown>();
    const second = deferred<unknown>();
    commands.run.mockReturnValueOnce(first.promise).mockReturnValueOnce(second.promise);
    const { state, close } = view();
    state().setVisible(true);
    await settle();
    state().setMarket(market);
    const a = state().runCalculation();
    await settle();
    const b = state().runCalculation();
    await settle();
    second.resolve({ runId: hexId("second"), timestamps: [1, 2], outputs: [] });
    await b;
    first.resolve({ runId: hexId("first"), timestamps: [1], outputs: [] });
    await a;
    expect(state().calculation?.runId).toBe(hexId("second"));
    expect(state().working).toBe(false);
    expect(readEngineState(ENV)).toMatchObject({ calculationRunId: hexId("second"), calculationIndex: 0 });

    const third = deferred<unknown>();
    commands.run.mockReturnValueOnce(third.promise);
    const c = state().runCalculation();
    await settle();
    close();
    third.reject("calculation failed");
    await c;
    expect([state().calculation?.runId, state().error, state().working]).toEqual([hexId("second"), null, true]);
  });

  it("lets a download started after an import drop the import's answer", async () => {
    const imported = deferred<DatasetManifest>();
    commands.import.mockReturnValue(imported.promise);
    commands.downloadBinance.mockResolvedValue(binance(market));
    commands.list.mockResolvedValue([]);
    const { state } = view();
    const importing = state().importCsvFile(file("mine.csv", new TextEncoder().encode("timestamp\n")));
    await settle();
    state().setMarket(market);
    await state().ensureDataset();
    imported.reject("dataset_header: the header is wrong");
    await importing;
    expect(state().importError).toBeNull();
    expect(state().source).toBe("binance");
  });
});

describe("CSV import", () => {
  it("sends a file of exactly 20 MiB as typed, keeping its byte-order mark, and chooses the imported dataset", async () => {
    const bytes = new Uint8Array(csvImportLimit).fill(0x41);
    bytes.set([0xef, 0xbb, 0xbf]);
    const own = { ...binance(market, "own"), spec: { ...binance(market).spec, venue: "UNVERIFIED", symbol: "btcusdt" } };
    commands.import.mockResolvedValue(own);
    commands.list.mockResolvedValue([own]);
    const { state } = view();
    state().openImport();
    state().changeImportSpec("symbol", "btcusdt");
    await state().importCsvFile(file("big.csv", bytes));
    const [text, name, spec] = commands.import.mock.calls[0];
    expect([text.length, text.charCodeAt(0), name, spec.symbol]).toEqual([csvImportLimit - 2, 0xfeff, "big.csv", "btcusdt"]);
    expect([state().source, state().csvId, state().importOpen, state().importSpec.symbol]).toEqual(["csv", "own", false, "btcusdt"]);
  });

  it("refuses one byte more before reading, and bytes that are not UTF-8, leaving the choice as it was", async () => {
    const { state } = view();
    state().openImport();
    const tooBig = file("big.csv", csvImportLimit + 1);
    await state().importCsvFile(tooBig);
    expect(state().importError).toBe(CSV_TOO_LARGE);
    expect(tooBig.arrayBuffer).not.toHaveBeenCalled();
    await state().importCsvFile(file("latin1.csv", new Uint8Array([0x61, 0xe9, 0x0a])));
    expect(state().importError).toMatch(/./);
    expect(commands.import).not.toHaveBeenCalled();
    expect([state().source, state().importOpen, state().working]).toEqual(["binance", true, false]);
  });
});

describe("signals files", () => {
  it("reads a UTF-8 file and refuses one over 20 MiB or not text, clearing the file", async () => {
    const { state } = view();
    state().setMode("signals");
    await state().loadSignalsFile(file("s.csv", new TextEncoder().encode("time,entry:a\n")));
    expect(state().signals).toEqual({ text: "time,entry:a\n", fileName: "s.csv" });
    await state().loadSignalsFile(file("big.csv", csvImportLimit + 1));
    expect([state().signals, state().signalsError]).toEqual([null, SIGNALS_TOO_LARGE]);
    await state().loadSignalsFile(file("bin.csv", new Uint8Array([0xff, 0xfe])));
    expect(state().signalsError).toBe(SIGNALS_NOT_TEXT);
    state().setMode("canvas");
    expect(state().signalsError).toBeNull();
  });
});

describe("runComparison", () => {
  const report = (symbol: string, excess: number | null) =>
    ({ runId: hexId(symbol), analysis: { stats: { excessReturnPct: excess } } }) as unknown as RunReport;

  it("runs the markets one at a time, a failed download failing only its row", async () => {
    const eth = binance({ ...market, symbol: "ETHUSDT" });
    commands.list.mockResolvedValue([eth]);
    commands.downloadBinance.mockImplementation(async (r: DownloadRequest) => {
      if (r.symbol === "SOLUSDT") throw "The checksum of SOLUSDT-1h-2024-01.zip does not match.";
      return binance(r);
    });
    commands.backtest.mockImplementation(async (_g, id: string) => report(id, id.startsWith("BTC") ? 1.5 : -2));
    const { state } = view();
    state().setVisible(true);
    await settle();
    state().setMarket(market);
    state().setComparePairs(["BTCUSDT", "SOLUSDT", "ETHUSDT", "X"]);
    const running = state().runComparison();
    expect(state().working).toBe(true);
    await running;
    expect(state().comparison!.rows.map((r) => `${r.symbol}:${r.state}`)).toEqual(["BTCUSDT:done", "SOLUSDT:error", "ETHUSDT:done", "X:error"]);
    expect(state().comparison!.rows[1].error).toBe("The checksum of SOLUSDT-1h-2024-01.zip does not match.");
    expect(state().comparison!.rows[3].error).toBe("Write a pair such as BTCUSDT, or search by name, for example gold.");
    expect(commands.downloadBinance.mock.calls.map(([r]) => r.symbol)).toEqual(["BTCUSDT", "SOLUSDT"]);
    expect(beatCount(state().comparison!.rows)).toEqual({ beat: 1, of: 2 });
    expect([state().comparison!.running, state().working]).toEqual([false, false]);
    expect(state().datasets.map((d) => d.spec.symbol)).toEqual(["ETHUSDT", "BTCUSDT"]);
    expect(readEngineState(ENV).comparison?.rows).toEqual([
      { symbol: "BTCUSDT", runId: hexId("BTCUSDT-2024-01-31") },
      { symbol: "SOLUSDT", error: "The checksum of SOLUSDT-1h-2024-01.zip does not match." },
      { symbol: "ETHUSDT", runId: hexId("ETHUSDT-2024-01-31") },
      { symbol: "X", error: "Write a pair such as BTCUSDT, or search by name, for example gold." },
    ]);
  });

  it("stops before its next market once the view is closed", async () => {
    const first = deferred<RunReport>();
    commands.downloadBinance.mockImplementation(async (r: DownloadRequest) => binance(r));
    commands.backtest.mockReturnValueOnce(first.promise);
    const { state, close } = view();
    state().setMarket(market);
    const running = state().runComparison();
    await settle();
    close();
    first.resolve(report("BTCUSDT", 1));
    await running;
    expect(commands.backtest).toHaveBeenCalledTimes(1);
    expect(state().comparison!.rows.map((r) => r.state)).toEqual(["running", "waiting", "waiting"]);
  });

  it("opens a row's report on its market through the run controller", async () => {
    commands.downloadBinance.mockImplementation(async (r: DownloadRequest) => binance(r));
    commands.backtest.mockImplementation(async (_g, id: string) => ({ runId: id, dataset: binance({ ...market, symbol: id.slice(0, 7) }) }));
    const { state, controller } = view();
    state().setMarket({ ...market, symbol: "SOLUSDT" });
    state().setComparePairs(["BTCUSDT", "ETHUSDT"]);
    await state().runComparison();
    state().openComparisonRow(state().comparison!.rows[1]);
    expect(state().market).toEqual({ ...market, symbol: "ETHUSDT" });
    expect(controller.getState().run?.runId).toBe("ETHUSDT-2024-01-31");
    expect(registry.getRun(ENV)?.runId).toBe("ETHUSDT-2024-01-31");
  });
});

describe("runs announced for the environment", () => {
  it("add their dataset to the list and choose it", () => {
    const { state } = view();
    const own = { ...binance(market, "own"), spec: { ...binance(market).spec, venue: "UNVERIFIED" } };
    registry.setRun(ENV, { runId: "r", dataset: own });
    expect([state().source, state().csvId, state().datasets]).toEqual(["csv", "own", [own]]);
    downloads.forEach((l) => l(binance(market)));
    expect(state().datasets).toHaveLength(2);
  });

  it("drop a list answer that arrives after the view was hidden again", async () => {
    const answer = deferred<DatasetManifest[]>();
    commands.list.mockReturnValueOnce(answer.promise);
    const { state } = view();
    state().setVisible(true);
    state().setVisible(false);
    answer.resolve([binance(market)]);
    await settle();
    expect(state().datasets).toEqual([]);
  });
});

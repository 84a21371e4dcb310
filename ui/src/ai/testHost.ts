// An AiHost over memory for the tool executor's tests: the canvas's test catalog, explorer items,
// real document sessions that save nowhere, datasets and a run command that answers a given report.
import type { BacktestSettings, DatasetManifest, DownloadRequest, RunReport } from "../api/engineCommands";
import { DocumentSession } from "../canvas/session/documentSession";
import { catalogAnswer, documentOf } from "../canvas/testCatalog";
import type { ExplorerItem } from "../shared/explorerItem";
import type { GraphDocument, GraphEdge } from "../shared/graphDocument";
import type { CatalogNode, NodeCatalog } from "../shell/commands/catalog";
import type { AiHost, RunMode } from "./aiHost";

/** A kind with the two step rules worth telling apart: whole steps, and steps of 0.01. */
const bands = {
  kind: "official.bands@1",
  label: "Bands",
  description: "A channel around a series.",
  category: "indicator",
  executable: true,
  params: [
    { id: "period", label: "Period", type: "number", default: 20, min: 2, max: 200, step: 1 },
    { id: "width", label: "Width", type: "number", default: 2, min: 0, max: 99, step: 0.01 },
  ],
  inputs: [{ id: "series", label: "series", type: "series" }],
  outputs: [{ id: "value", label: "value", type: "series" }],
  documentation: { formula: "SMA ± width · σ", warmup: "period − 1 candles", missing: "Propagates.", example: "—" },
};

const nodes = [...catalogAnswer.nodes, bands] as CatalogNode[];
export const testCatalog: NodeCatalog = { ...catalogAnswer, nodes, byKind: new Map(nodes.map((n) => [n.kind, n])) };

export const environment = (id: string, name: string, parent: string | null = null): ExplorerItem => ({ id, parent, kind: "environment", name });

export const manifest = (id: string, fileName: string, rows = 100): DatasetManifest => ({
  formatVersion: 1,
  id,
  contentSha256: "00",
  fileName,
  state: "ready",
  marketKind: "spot",
  timestampMeaning: "open_time",
  spec: {
    symbol: "BTCUSDT",
    venue: "Binance",
    baseCurrency: "BTC",
    quoteCurrency: "USDT",
    intervalSeconds: 3600,
    timestampFormat: "unix_millis",
    source: "Binance public data",
  },
  rows,
  firstTimestamp: Date.UTC(2024, 2, 1),
  lastTimestamp: Date.UTC(2024, 2, 1) + (rows - 1) * 3_600_000 + 250,
});

export interface BacktestCall {
  environmentId: string;
  graph: GraphDocument;
  datasetId: string;
  settings: BacktestSettings;
  mode: RunMode;
}

export interface TestHost extends AiHost {
  items: ExplorerItem[];
  graphs: Map<string, GraphDocument>;
  sessions: Map<string, DocumentSession>;
  manifests: DatasetManifest[];
  /** What the host was asked, in order: "show:id", "catalog", "session:id", "validate", "download", "backtest". */
  log: string[];
  backtests: BacktestCall[];
  report: RunReport;
  validate: (graph: GraphDocument, edge: GraphEdge) => Promise<void>;
  downloaded: DownloadRequest[];
}

/** A host whose members can be replaced by the test; `graphs` holds what each environment loads. */
export function createTestHost(): TestHost {
  let next = 0;
  const host: TestHost = {
    items: [environment("env-1", "Trend"), environment("env-2", "Swing")],
    graphs: new Map([["env-1", documentOf([])]]),
    sessions: new Map(),
    manifests: [manifest("d-1", "BTCUSDT-1h.csv")],
    log: [],
    backtests: [],
    report: { runId: "run-1" },
    validate: async () => {},
    downloaded: [],
    catalog: async () => {
      host.log.push("catalog");
      return testCatalog;
    },
    environments: () => host.items,
    async createEnvironment(name) {
      const item = environment(`env-${host.items.length + 1}`, name);
      host.items.push(item);
      return item;
    },
    show: (id) => void host.log.push(`show:${id}`),
    async session(id) {
      host.log.push(`session:${id}`);
      let session = host.sessions.get(id);
      if (!session) {
        session = new DocumentSession(id, structuredClone(host.graphs.get(id) ?? documentOf([])), async () => {});
        host.sessions.set(id, session);
      }
      return session;
    },
    validateConnection: (graph, edge) => {
      host.log.push("validate");
      return host.validate(graph, edge);
    },
    datasets: async () => host.manifests,
    async downloadBinance(request) {
      host.log.push("download");
      host.downloaded.push(request);
      return manifest("d-new", `${request.symbol}-${request.interval}.csv`);
    },
    async backtest(environmentId, graph, datasetId, settings, mode) {
      host.log.push("backtest");
      host.backtests.push({ environmentId, graph, datasetId, settings, mode });
      return host.report;
    },
    newId: () => `id-${++next}`,
  };
  return host;
}

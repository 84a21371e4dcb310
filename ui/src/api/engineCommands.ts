// The page's way to the core's dataset, run and report commands, the listeners of downloads and the
// AI data cutoff, which the Engine panel, the market workspace and the AI host call.
//
//   const datasets = await engineCommands.list();
//   const stop = onDatasetDownloaded((manifest) => refresh(manifest.id));
import { announce, type Listener } from "../shared/announce";
import type { GraphDocument } from "../shared/graphDocument";
import { invoke } from "../shell/ipc";

export interface ImportSpec {
  symbol: string;
  venue: string;
  baseCurrency: string;
  quoteCurrency: string;
  intervalSeconds: number;
  timestampFormat: "unix_millis" | "rfc3339";
  source: string;
}

export interface DatasetManifest {
  formatVersion: number;
  id: string;
  contentSha256: string;
  fileName: string;
  state: string;
  marketKind: string;
  timestampMeaning: string;
  spec: ImportSpec;
  rows: number;
  firstTimestamp: number;
  lastTimestamp: number;
}

export interface DatasetCloses {
  closes: number[];
  datasetId: string;
  timestamps: number[];
}

/** A Binance market by day texts "YYYY-MM-DD" (UTC), both days included. */
export interface DownloadRequest {
  symbol: string;
  interval: string;
  from: string;
  to: string;
}

export interface EventWindow {
  beforeMinutes: number;
  afterMinutes: number;
}

export interface BacktestSettings {
  initialCapital: number;
  feePct: number;
  slippagePct: number;
  holdoutPct?: number;
  holdoutFrom?: number;
  eventWindow?: EventWindow;
}

export type ExitReason = "signal" | "stop_loss" | "trailing_stop" | "take_profit" | "time" | "end_of_data";

export interface Trade {
  entryBar: number;
  exitBar: number;
  exitReason: ExitReason;
  [field: string]: unknown;
}

export interface ProfitFactor {
  kind: "value" | "no_losses" | "no_result" | "no_trades";
  value?: number | null;
}

/** A completed backtest, ablation, signals or AI run report; only the fields the page reads are named. */
export interface RunReport {
  runId: string;
  currency?: string;
  timestamps?: number[];
  alignment?: unknown;
  equity?: (number | null)[];
  dataset?: DatasetManifest;
  graphSnapshot?: GraphDocument;
  settings?: Partial<BacktestSettings>;
  validation?: { mode?: string; holdoutPct?: number; [field: string]: unknown };
  signalsFile?: { sha256?: string; [field: string]: unknown };
  trades?: Trade[];
  [field: string]: unknown;
}

export interface CalculationOutput {
  nodeId: string;
  kind?: string;
  label: string;
  presentation: unknown;
  unit: unknown;
  values: (number | null)[];
  warmup: number;
}

/** The answer of a calculation run over a dataset. */
export interface CalculationRun {
  runId: string;
  alignment?: unknown;
  dataset: DatasetManifest;
  graphSnapshot?: GraphDocument;
  timestamps: number[];
  outputs: CalculationOutput[];
  ignoredNodes: { id: string; kind: string }[];
  [field: string]: unknown;
}

export interface SignalsRunInput {
  text: string;
  fileName: string;
}

export interface CutoffSetting {
  cutoff: string | null;
  required: boolean;
}

const downloadListeners = new Set<Listener<DatasetManifest>>();

/** Adds a listener of every successful download; returns the function that removes it. */
export function onDatasetDownloaded(listener: Listener<DatasetManifest>): () => void {
  const entry: Listener<DatasetManifest> = (m) => listener(m);
  downloadListeners.add(entry);
  return () => void downloadListeners.delete(entry);
}

/** The dataset, run and report commands; each answers the core's value or rejects with its text. */
export const engineCommands = {
  list: () => invoke<DatasetManifest[]>("dataset_list"),
  closes: (datasetId: string) => invoke<DatasetCloses>("dataset_closes", { datasetId }),
  async downloadBinance(request: DownloadRequest): Promise<DatasetManifest> {
    const manifest = await invoke<DatasetManifest>("dataset_download_binance", { request });
    announce(downloadListeners, manifest);
    return manifest;
  },
  import: (csv: string, fileName: string, spec: ImportSpec) =>
    invoke<DatasetManifest>("dataset_import", { csv, fileName, spec }),
  run: (graph: GraphDocument, datasetId: string) => invoke<CalculationRun>("strategy_run_csv", { graph, datasetId }),
  backtest: (graph: GraphDocument, datasetId: string, settings: BacktestSettings, strategyId: string | null) =>
    invoke<RunReport>("strategy_backtest_csv", { graph, datasetId, settings, strategyId }),
  ablation: (graph: GraphDocument, datasetId: string, settings: BacktestSettings, strategyId: string | null) =>
    invoke<RunReport>("strategy_ablation_csv", { graph, datasetId, settings, strategyId }),
  signals: (
    signals: string,
    fileName: string,
    datasetId: string,
    settings: BacktestSettings,
    ablation: boolean,
    strategyId: string | null,
  ) => invoke<RunReport>("strategy_signals_csv", { signals, fileName, datasetId, settings, ablation, strategyId }),
  loadRun: (runId: string) => invoke<RunReport>("strategy_run_load", { runId }),
  tradeReplay: (graph: GraphDocument | null, world: unknown, datasetId: string, trade: Trade) =>
    invoke<unknown>("strategy_trade_replay", {
      graph,
      world,
      datasetId,
      entryBar: trade.entryBar,
      exitBar: trade.exitBar,
      exitReason: trade.exitReason,
    }),
  aiRun: (graph: GraphDocument, datasetId: string, settings: unknown, ablation: boolean, strategyId: string | null) =>
    invoke<RunReport>("strategy_ai_run", { graph, datasetId, settings, ablation, strategyId }),
  exportReport: (fileName: string, html: string) => invoke<string>("report_export", { fileName, html }),
  revealReport: (path: string) => invoke<null>("report_reveal", { path }),
};

export type EngineCommands = typeof engineCommands;

const cutoffSubscribers = new Set<Listener<CutoffSetting>>();

/** The AI data cutoff: read, set, and hear of every successful change. */
export const aiCutoffApi = {
  get: () => invoke<CutoffSetting>("ai_cutoff_get"),
  async set(cutoff: string | null, required: boolean): Promise<CutoffSetting> {
    const setting = await invoke<CutoffSetting>("ai_cutoff_set", { cutoff, required });
    announce(cutoffSubscribers, setting);
    return setting;
  },
  subscribe(listener: Listener<CutoffSetting>): () => void {
    const entry: Listener<CutoffSetting> = (s) => listener(s);
    cutoffSubscribers.add(entry);
    return () => void cutoffSubscribers.delete(entry);
  },
};

export type AiCutoffApi = typeof aiCutoffApi;

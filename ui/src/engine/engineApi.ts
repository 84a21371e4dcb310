import type { GraphDocument } from "../canvas/graphDocument";
import { invoke } from "../shell/ipc";

export interface RunReport {
  runId?: string;
  [field: string]: unknown;
}

export const EngineApi = {
  list: () => invoke<unknown[]>("dataset_list"),
  downloadBinance: (request: unknown) => invoke<unknown>("dataset_download_binance", { request }),
  aiRun: (graph: GraphDocument, datasetId: string, settings: unknown, ablation: boolean, strategyId: string | null) =>
    invoke<RunReport>("strategy_ai_run", { graph, datasetId, settings, ablation, strategyId }),
};

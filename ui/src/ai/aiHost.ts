import type { BacktestSettings, DatasetManifest, DownloadRequest, RunReport } from "../api/engineCommands";
import type { DocumentSession } from "../canvas/session/documentSession";
import type { ExplorerItem } from "../shared/explorerItem";
import type { GraphDocument, GraphEdge } from "../shared/graphDocument";
import type { NodeCatalog } from "../shell/commands/catalog";

export type RunMode = "backtest" | "ablation";

/** What AI control may do on the page; the app root builds it over the explorer, canvas and engine. */
export interface AiHost {
  catalog: () => Promise<NodeCatalog>;
  environments: () => ExplorerItem[];
  createEnvironment: (name: string) => Promise<ExplorerItem>;
  show: (environmentId: string) => void;
  session: (environmentId: string) => Promise<DocumentSession>;
  validateConnection: (graph: GraphDocument, edge: GraphEdge) => Promise<void>;
  datasets: () => Promise<DatasetManifest[]>;
  downloadBinance: (request: DownloadRequest) => Promise<DatasetManifest>;
  backtest: (
    environmentId: string,
    graph: GraphDocument,
    datasetId: string,
    settings: BacktestSettings,
    mode: RunMode,
  ) => Promise<RunReport>;
  newId: () => string;
}

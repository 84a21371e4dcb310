import type { DocumentSession } from "../canvas/session/documentSession";
import type { GraphDocument, GraphEdge } from "../shared/graphDocument";
import type { RunReport } from "../api/engineCommands";
import type { ExplorerItem } from "../shared/explorerItem";
import type { NodeCatalog } from "../shell/commands/catalog";

export interface McpStatus {
  enabled: boolean;
  command: string;
  args: string[];
}

export interface AiActivity {
  method: string;
  ok: boolean;
  at: number;
  message: string;
}

export interface AiControlState {
  status: McpStatus | null;
  error: string | null;
  activity: AiActivity | null;
  setEnabled: (enabled: boolean) => void;
}

/** What AI control may do on the page. */
export interface AiHost {
  catalog: () => Promise<NodeCatalog>;
  environments: () => ExplorerItem[];
  createEnvironment: (name: string) => Promise<ExplorerItem>;
  show: (environmentId: string) => void;
  session: (environmentId: string) => Promise<DocumentSession>;
  validateConnection: (graph: GraphDocument, edge: GraphEdge) => Promise<void>;
  datasets: () => Promise<unknown[]>;
  downloadBinance: (request: unknown) => Promise<unknown>;
  backtest: (
    environmentId: string,
    graph: GraphDocument,
    datasetId: string,
    settings: unknown,
    mode?: "backtest" | "ablation",
  ) => Promise<RunReport>;
  newId: () => string;
}

/** AI control before it has started: off, nothing done yet. */
export const aiOff: AiControlState = { status: null, error: null, activity: null, setEnabled: () => {} };

/** Place of AI control: off until its own work connects the bridge and the tool executor. */
export function startAiControl(_host: AiHost): AiControlState {
  return aiOff;
}

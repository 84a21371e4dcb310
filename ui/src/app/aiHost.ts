import type { AiHost } from "../ai/aiHost";
import { engineCommands } from "../api/engineCommands";
import { openSession } from "../canvas/session/sessions";
import { validateConnection } from "../canvas/validateConnection";
import { mergeEngineState } from "../engine/engineState";
import { runRegistry } from "../engine/runRegistry";
import { explorerApi } from "../explorer/explorerApi";
import type { ExplorerStore } from "../explorer/explorerStore";
import { loadCatalog } from "../shell/commands/catalog";
import type { AppStore } from "./appStore";

/** Creates an environment at the top level and opens it. */
export async function createEnvironment(explorer: ExplorerStore, name: string) {
  const item = await explorerApi.create(null, "environment", name);
  explorer.getState().adopt(item);
  return item;
}

/** Brings the Strategy workspace forward, out from under a maximised panel. */
export function showStrategy(app: AppStore): void {
  app.getState().setActive("strategy");
  app.getState().setPanel((p) => (p.maximized ? { ...p, maximized: false } : p));
}

/** What AI control may do on the page; every member acts on the current explorer and layout. */
export function createAiHost(app: AppStore, explorer: ExplorerStore): AiHost {
  return {
    catalog: loadCatalog,
    environments: () => explorer.getState().items,
    createEnvironment: (name) => createEnvironment(explorer, name),
    show(id) {
      if (explorer.getState().openId !== id) explorer.getState().open(id);
      showStrategy(app);
    },
    session: openSession,
    validateConnection,
    datasets: engineCommands.list,
    downloadBinance: engineCommands.downloadBinance,
    async backtest(id, graph, datasetId, settings, mode) {
      const report = await engineCommands.aiRun(structuredClone(graph), datasetId, settings, mode === "ablation", id);
      app.getState().setPanel((p) => ({ ...p, view: "engine", open: true }));
      runRegistry.setRun(id, report);
      mergeEngineState(id, { backtestRunId: report.runId });
      return report;
    },
    newId: () => crypto.randomUUID(),
  };
}

import { closeSession } from "../canvas/session/sessions";
import { pruneEngineState } from "../engine/engineState";
import type { ExplorerStore } from "../explorer/explorerStore";
import { writeTabs } from "../shell/layout";
import type { AppStore } from "./appStore";
import { environmentIds, explorerUsable, nextTabs, vanishedEnvironments } from "./tabsSync";

/** Keeps the open tabs in step with the explorer and stores them while the explorer is usable. */
export function bindTabsToExplorer(app: AppStore, explorer: ExplorerStore): () => void {
  const offExplorer = explorer.subscribe((e, prev) => {
    const itemsChanged = e.items !== prev.items || e.loaded !== prev.loaded;
    if (e.openId === prev.openId && !itemsChanged) return;
    app.getState().setTabs(nextTabs(app.getState().tabs, e, itemsChanged));
    if (itemsChanged && explorerUsable(e)) {
      const envs = environmentIds(e);
      pruneEngineState((id) => envs.has(id));
    }
    if (prev.loaded) vanishedEnvironments(prev, e).forEach(closeSession);
    if (explorerUsable(e) && !explorerUsable(prev)) writeTabs(app.getState().tabs);
  });
  const offTabs = app.subscribe((s, prev) => {
    if (s.tabs !== prev.tabs && explorerUsable(explorer.getState())) writeTabs(s.tabs);
  });
  return () => {
    offExplorer();
    offTabs();
  };
}

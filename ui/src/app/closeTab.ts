import { flushSession } from "../canvas/session/sessions";
import type { ExplorerStore } from "../explorer/explorerStore";
import type { AppStore } from "./appStore";
import { environmentIds } from "./tabsSync";

/** Saves the environment, removes its tab and, when it is still open, opens the rightmost tab left. */
export async function closeTab(app: AppStore, explorer: ExplorerStore, id: string): Promise<void> {
  if (!(await flushSession(id))) return;
  const tabs = app.getState().tabs.filter((t) => t !== id);
  app.getState().setTabs(tabs);
  const e = explorer.getState();
  if (e.openId !== id) return;
  const envs = environmentIds(e);
  const last = tabs.filter((t) => envs.has(t)).at(-1);
  if (last) e.open(last);
  else e.close();
}

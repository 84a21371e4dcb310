import { useRef, useSyncExternalStore } from "react";
import { useStore } from "zustand";
import { StrategyCanvas, type StrategySnapshot } from "../canvas/StrategyCanvas";
import { idleStatus } from "../shared/graphDocument";
import { appearancePreset } from "../canvas/appearance";
import type { ExplorerModel, ExplorerStore } from "../explorer/explorerStore";
import { themeStore } from "../market/themeStore";
import { dockingStore } from "../shell/docking/dockingStore";
import { DocumentTabs } from "../shell/tabs/DocumentTabs";
import { WelcomeScreen } from "../shell/welcome/WelcomeScreen";
import type { AppState, AppStore } from "./appStore";
import { closeTab } from "./closeTab";
import { tabEntries } from "./tabsSync";
import { ExplorerColumn } from "./ExplorerColumn";
import { ExplorerResizer } from "./ExplorerResizer";

const selectLayout = (s: AppState) => s.layout;
const selectTabs = (s: AppState) => s.tabs;
const selectStatuses = (s: AppState) => s.statuses;
const selectItems = (e: ExplorerModel) => e.items;
const selectOpenId = (e: ExplorerModel) => e.openId;
const explorerFloats = () => dockingStore.rect("explorer") !== null;
const themeId = () => themeStore.get().id;

export interface StrategyHostProps {
  app: AppStore;
  explorer: ExplorerStore;
  onResizeStart: () => void;
  onMarket: (snapshot: StrategySnapshot) => void;
}

/** The Strategy workspace: explorer column, divider, tabs and the canvas or the Welcome screen. */
export function StrategyHost({ app, explorer, onResizeStart, onMarket }: StrategyHostProps) {
  const layout = useStore(app, selectLayout);
  const tabIds = useStore(app, selectTabs);
  const statuses = useStore(app, selectStatuses);
  const items = useStore(explorer, selectItems);
  const openId = useStore(explorer, selectOpenId);
  const grid = useRef<HTMLDivElement>(null);
  const floating = useSyncExternalStore(dockingStore.subscribe, explorerFloats);
  const theme = useSyncExternalStore(themeStore.subscribe, themeId);

  const environments = items.filter((i) => i.kind === "environment");
  const tabs = tabEntries(tabIds, items);
  const docked = layout.explorerVisible && !floating;
  const columns = docked ? `${layout.sidebarWidth}px 4px minmax(0, 1fr)` : "0px 0px minmax(0, 1fr)";

  return (
    <div className="strategy-host workspace-host" hidden={layout.active !== "strategy"}>
      <div className={docked ? "app-content" : "app-content is-collapsed"} ref={grid} style={{ gridTemplateColumns: columns }}>
        <ExplorerColumn
          explorer={explorer}
          visible={layout.explorerVisible}
          width={layout.sidebarWidth}
          grid={grid}
        />
        <ExplorerResizer
          width={layout.sidebarWidth}
          hidden={!docked}
          onStart={onResizeStart}
          onWidth={(sidebarWidth) => app.getState().updateLayout((l) => ({ ...l, sidebarWidth }))}
        />
        <main className="app-main">
          {tabs.length > 0 && (
            <DocumentTabs
              tabs={tabs}
              activeId={openId}
              status={(openId && statuses[openId]) || idleStatus}
              onActivate={(id) => explorer.getState().open(id)}
              onClose={(id) => void closeTab(app, explorer, id)}
            />
          )}
          <div className="app-workspace">
            {openId ? (
              <StrategyCanvas
                key={openId}
                environmentId={openId}
                onStatus={app.getState().setStatus}
                onMarket={onMarket}
                inspectorVisible={layout.inspectorVisible}
                preset={appearancePreset(theme, layout.contrast)}
              />
            ) : (
              <WelcomeScreen environments={environments} onOpen={(id) => explorer.getState().open(id)} />
            )}
          </div>
        </main>
      </div>
    </div>
  );
}

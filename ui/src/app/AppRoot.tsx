import { useCallback, useEffect, useState, type MouseEvent } from "react";
import { useStore } from "zustand";
import { AiIndicator } from "../ai/AiIndicator";
import { ConnectAiDialog } from "../ai/ConnectAiDialog";
import { useAiControl } from "../ai/useAiControl";
import type { StrategySnapshot } from "../canvas/StrategyCanvas";
import { EnginePanel } from "../engine/EnginePanel";
import { LowerPanel } from "../engine/LowerPanel";
import { createExplorerStore, type ExplorerModel } from "../explorer/explorerStore";
import { MarketModeSwitch } from "../market/MarketModeSwitch";
import { MarketWorkspaceRoot } from "../market/MarketWorkspaceRoot";
import { setCalendarSource } from "../market/chart/calendarEvents";
import { marketBlockCommands } from "../market/marketBlockCommands";
import type { MarketTheme } from "../market/themes";
import { Mql5ReaderDialog } from "../mql5/Mql5ReaderDialog";
import { commandRegistry } from "../shell/commands/commandRegistry";
import { ContextMenu } from "../shell/contextMenu/ContextMenu";
import { contextMenuPosition } from "../shell/contextMenu/contextMenuPosition";
import { DockZone } from "../shell/docking/DockZone";
import { dockingStore } from "../shell/docking/dockingStore";
import { MenuBar } from "../shell/menu/MenuBar";
import { StartupMark } from "../shell/startup/StartupMark";
import { UpdateToast } from "../shell/update/UpdateToast";
import { WorldDataWorkspace } from "../world/WorldDataWorkspace";
import { worldDataLoader } from "../world/worldDataModel";
import { createAiHost } from "./aiHost";
import { createAppStore, persistLayout, type AppState } from "./appStore";
import { bindTabsToExplorer } from "./bindTabs";
import { buildFromMql5 } from "./buildFromMql5";
import { closeTab } from "./closeTab";
import { globalCommands } from "./globalCommands";
import { StrategyHost } from "./StrategyHost";
import { tabEntries } from "./tabsSync";
import { useColumnResize } from "./useColumnResize";
import { useFileDropGuard } from "./useFileDropGuard";
import { useGlobalKeys } from "./useGlobalKeys";
import { useRootAttributes } from "./useRootAttributes";
import "./AppRoot.css";

// The market charts mark the calendar events of the World data the page keeps; set before any chart mounts.
setCalendarSource(worldDataLoader);

const worldView = (theme: MarketTheme) => <WorldDataWorkspace theme={theme} />;

const selectLayout = (s: AppState) => s.layout;
const selectPage = (s: AppState) => s;
const selectExplorer = (e: ExplorerModel) => e;

/** The page's top component: the frame around every workspace, panel and dialog. */
export function AppRoot() {
  const [app] = useState(createAppStore);
  const [explorer] = useState(createExplorerStore);
  const layout = useStore(app, selectLayout);
  const page = useStore(app, selectPage);
  const explorerState = useStore(explorer, selectExplorer);
  const startResize = useColumnResize(app);
  const ai = useAiControl(useCallback(() => createAiHost(app, explorer), [app, explorer]));

  useFileDropGuard();
  useRootAttributes(layout.contrast);
  useEffect(() => bindTabsToExplorer(app, explorer), [app, explorer]);
  useEffect(() => {
    void explorer.getState().load();
  }, [explorer]);
  useGlobalKeys(app);
  useEffect(() => {
    commandRegistry.setContext(app.getState().layout.active);
    if (app.getState().layout.panel.open) app.getState().set({ engineMounted: true });
    const stopPersisting = persistLayout(app);
    const host = { app, explorer, docking: dockingStore, closeTab: (id: string) => void closeTab(app, explorer, id) };
    const removeGlobal = commandRegistry.register(globalCommands(host));
    const removeBlocks = commandRegistry.register(marketBlockCommands(() => app.getState().layout.active === "market"));
    return () => {
      removeBlocks();
      removeGlobal();
      stopPersisting();
    };
  }, [app, explorer]);
  useEffect(() => {
    if (layout.panel.open) app.getState().set({ engineMounted: true });
  }, [app, layout.panel.open]);

  const onMarket = useCallback((snapshot: StrategySnapshot) => app.getState().sendToMarket(snapshot), [app]);
  const closeMenu = useCallback(() => app.getState().set({ contextMenu: null }), [app]);
  const onContextMenu = (e: MouseEvent) => {
    if (e.defaultPrevented) return;
    e.preventDefault();
    const at = contextMenuPosition(e.clientX, e.clientY, { width: window.innerWidth, height: window.innerHeight });
    app.getState().set({ contextMenu: at });
  };

  const panel = layout.panel;
  const tabs = tabEntries(page.tabs, explorerState.items);
  const stageClass = panel.open && panel.maximized ? "app-stage has-maximized-panel" : "app-stage";

  return (
    <div className="app" onContextMenu={onContextMenu}>
      <MenuBar
        workspace={layout.active}
        onWorkspace={(name) => commandRegistry.execute(`workspace.${name}`)}
        marketModes={<MarketModeSwitch />}
        indicator={<AiIndicator ai={ai} onOpen={() => app.getState().set({ connectAiOpen: true })} />}
      />
      <div className={stageClass}>
        <StrategyHost app={app} explorer={explorer} onResizeStart={startResize} onMarket={onMarket} />
        <div
          className="market-host workspace-host"
          hidden={layout.active !== "market"}
          onFocusCapture={() => commandRegistry.setContext("market")}
          onPointerDownCapture={() => commandRegistry.setContext("market")}
        >
          {page.marketMounted && (
            <MarketWorkspaceRoot preview={page.preview} onDismiss={() => app.getState().set({ preview: null })} world={worldView} />
          )}
        </div>
        <LowerPanel state={panel} onChange={(next) => app.getState().setPanel(() => next)}>
          {page.engineMounted && <EnginePanel environments={tabs} activeId={explorerState.openId} visible={panel.open} onMarket={onMarket} />}
        </LowerPanel>
      </div>
      <DockZone />
      {page.startupShown && <StartupMark onDone={() => app.getState().set({ startupShown: false })} />}
      <UpdateToast />
      {page.connectAiOpen && <ConnectAiDialog ai={ai} onClose={() => app.getState().set({ connectAiOpen: false })} />}
      {page.mql5Open && (
        <Mql5ReaderDialog
          onClose={() => app.getState().set({ mql5Open: false })}
          onBuild={(name, graph) => buildFromMql5(app, explorer, name, graph)}
        />
      )}
      {page.contextMenu && <ContextMenu at={page.contextMenu} onClose={closeMenu} />}
    </div>
  );
}

import { createStore, type StoreApi } from "zustand/vanilla";
import { idleStatus, sameStatus, type SaveStatus } from "../shared/graphDocument";
import type { StrategySnapshot } from "../canvas/StrategyCanvas";
import { commandRegistry } from "../shell/commands/commandRegistry";
import type { Point } from "../shell/contextMenu/contextMenuPosition";
import { readLayout, readTabs, writeLayout, type LayoutState, type PanelState, type Workspace } from "../shell/layout";

export interface AppState {
  layout: LayoutState;
  tabs: string[];
  statuses: Record<string, SaveStatus>;
  /** The strategy output waiting for the Market workspace. */
  preview: StrategySnapshot | null;
  marketMounted: boolean;
  engineMounted: boolean;
  contextMenu: Point | null;
  connectAiOpen: boolean;
  mql5Open: boolean;
  startupShown: boolean;
}

export interface AppActions {
  updateLayout(change: (layout: LayoutState) => LayoutState): void;
  setActive(active: Workspace): void;
  setPanel(change: (panel: PanelState) => PanelState): void;
  setTabs(tabs: string[]): void;
  setStatus(id: string, status: SaveStatus): void;
  sendToMarket(snapshot: StrategySnapshot): void;
  set(partial: Partial<AppState>): void;
}

export type AppStore = StoreApi<AppState & AppActions>;

/** The app root's state: the stored layout and tabs and the page-life values around them. */
export function createAppStore(): AppStore {
  const tabs = readTabs();
  const layout = readLayout();
  return createStore<AppState & AppActions>()((set, get) => ({
    layout,
    tabs,
    statuses: {},
    preview: null,
    marketMounted: layout.active === "market",
    engineMounted: false,
    contextMenu: null,
    connectAiOpen: false,
    mql5Open: false,
    startupShown: true,
    updateLayout: (change) => set((s) => ({ layout: change(s.layout) })),
    setActive(active) {
      get().updateLayout((l) => (l.active === active ? l : { ...l, active }));
      commandRegistry.setContext(active);
      if (active === "market") set({ marketMounted: true });
    },
    setPanel: (change) => get().updateLayout((l) => ({ ...l, panel: change(l.panel) })),
    setTabs: (next) => set({ tabs: next }),
    setStatus(id, status) {
      const held = get().statuses[id] ?? idleStatus;
      if (!sameStatus(held, status)) set((s) => ({ statuses: { ...s.statuses, [id]: status } }));
    },
    sendToMarket(snapshot) {
      set({ preview: snapshot });
      get().setActive("market");
      get().setPanel((p) => ({ ...p, maximized: false }));
    },
    set: (partial) => set(partial),
  }));
}

/** Writes the layout after every change (and once now) and refreshes the registry's check marks. */
export function persistLayout(store: AppStore): () => void {
  writeLayout(store.getState().layout);
  return store.subscribe((s, prev) => {
    if (s.layout === prev.layout) return;
    writeLayout(s.layout);
    commandRegistry.refresh();
  });
}

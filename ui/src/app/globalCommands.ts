import type { ExplorerStore } from "../explorer/explorerStore";
import { toggleMaximizePanel, togglePanel } from "../engine/panelState";
import { themeStore } from "../market/themeStore";
import { THEMES } from "../market/themes";
import { withViewTransition } from "../market/withViewTransition";
import type { AppCommand, MenuName } from "../shell/commands/appCommand";
import type { DockingStore } from "../shell/docking/dockingStore";
import type { PanelId } from "../shell/docking/dockingState";
import type { AppStore } from "./appStore";

export interface GlobalCommandHost {
  app: AppStore;
  explorer: ExplorerStore;
  docking: DockingStore;
  closeTab: (id: string) => void;
}

type Spec = Omit<AppCommand, "context" | "undo" | "menu"> & { menu?: MenuName };

/** The page's own File, View and Tools commands, in their registration order. */
export function globalCommands({ app, explorer, docking, closeTab }: GlobalCommandHost): AppCommand[] {
  const layout = () => app.getState().layout;
  const update = app.getState().updateLayout;
  const strategy = () => layout().active === "strategy";
  const listed = () => explorer.getState().loaded;
  const panel = () => layout().panel;
  const toggleEngine = () => app.getState().setPanel(togglePanel);
  const floatable = (id: PanelId, shown: () => boolean): Pick<Spec, "enabled" | "checked" | "run"> => ({
    enabled: () => shown() && docking.canToggle(id),
    checked: () => docking.rect(id) !== null,
    run: () => void docking.toggle(id),
  });
  const setTheme = (id: string) => {
    const change = () => themeStore.set(id);
    if (layout().active === "market") withViewTransition(change);
    else change();
  };

  const specs: Spec[] = [
    { id: "workspace.strategy", label: "Switch to Strategy", shortcuts: ["Ctrl+Alt+1"], checked: strategy, run: () => app.getState().setActive("strategy") },
    { id: "workspace.market", label: "Switch to Market", shortcuts: ["Ctrl+Alt+2"], checked: () => !strategy(), run: () => app.getState().setActive("market") },
    { id: "file.newEnvironment", label: "New environment", menu: "File", shortcuts: ["Ctrl+N"], enabled: () => strategy() && listed(), run: () => void explorer.getState().create("environment") },
    { id: "file.readMql5", label: "Read MQL5 code…", menu: "File", enabled: listed, run: () => app.getState().set({ mql5Open: true }) },
    {
      id: "file.close",
      label: "Close environment",
      menu: "File",
      shortcuts: ["Ctrl+W"],
      enabled: () => strategy() && explorer.getState().openId !== null,
      run: () => closeTab(explorer.getState().openId!),
    },
    { id: "view.contrast", label: "High contrast", checked: () => layout().contrast, run: () => update((l) => ({ ...l, contrast: !l.contrast })) },
    { id: "view.explorer", label: "Explorer", enabled: strategy, checked: () => layout().explorerVisible, run: () => update((l) => ({ ...l, explorerVisible: !l.explorerVisible })) },
    { id: "view.inspector", label: "Inspector", enabled: strategy, checked: () => layout().inspectorVisible, run: () => update((l) => ({ ...l, inspectorVisible: !l.inspectorVisible })) },
    { id: "view.engine", label: "Engine", shortcuts: ["Ctrl+`"], checked: () => panel().open, run: toggleEngine },
    { id: "view.togglePanel", label: "Toggle bottom panel", shortcuts: ["Ctrl+J"], run: toggleEngine },
    { id: "view.maximizePanel", label: "Maximize / restore panel", shortcuts: ["Ctrl+Shift+J"], run: () => app.getState().setPanel(toggleMaximizePanel) },
    { id: "view.floatExplorer", label: "Float Explorer", ...floatable("explorer", () => strategy() && layout().explorerVisible) },
    { id: "view.floatInspector", label: "Float Inspector", ...floatable("properties", () => strategy() && layout().inspectorVisible) },
    { id: "view.floatEngine", label: "Float Engine", ...floatable("engine", () => panel().open && !panel().maximized) },
    { id: "tools.connectAi", label: "Connect AI…", menu: "Tools", run: () => app.getState().set({ connectAiOpen: true }) },
    {
      id: "view.restorePanel",
      label: "Restore workspace",
      shortcuts: ["Escape"],
      enabled: () => panel().open && panel().maximized,
      run: () => app.getState().setPanel((p) => ({ ...p, maximized: false })),
    },
    ...THEMES.map((theme) => ({
      id: `view.theme.${theme.id}`,
      label: theme.label,
      section: "Theme",
      checked: () => themeStore.get().id === theme.id,
      run: () => setTheme(theme.id),
    })),
  ];
  return specs.map(({ menu = "View", ...spec }) => ({ ...spec, menu, context: "global", undo: "none" }));
}

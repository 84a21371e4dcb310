import { useSyncExternalStore } from "react";
import { canDock, defaultDock, type DockSide } from "../themeFrames";
import { themeStore } from "../themeStore";
import type { MarketTheme } from "../themes";
import type { DockStore } from "./dockStore";

export interface DockControl {
  /** Where the list is now: the saved side, else the theme's default. */
  side: DockSide;
  /** Docks the list on that side; the theme's own side is kept as no saved side. */
  move: (side: DockSide) => void;
}

/** The saved side and, when the theme can dock its list, the control that moves it. */
export function dockControl(store: DockStore, theme: MarketTheme): { saved: DockSide | null; control: DockControl | null } {
  const saved = store.get();
  const fallback = defaultDock(theme);
  const side = saved ?? fallback;
  if (!canDock(theme) || !side) return { saved, control: null };
  return { saved, control: { side, move: (to) => store.set(to === fallback ? null : to) } };
}

/** The dock control of a mode's list, following the store and the theme. */
export function useDock(store: DockStore): { saved: DockSide | null; control: DockControl | null } {
  const saved = useSyncExternalStore(store.subscribe, store.get);
  const theme = useSyncExternalStore(themeStore.subscribe, themeStore.get);
  return dockControl({ ...store, get: () => saved }, theme);
}

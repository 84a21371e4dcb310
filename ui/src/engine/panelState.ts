// Sizes and switches of the lower panel that holds the Engine.
import type { FloatRect, Size } from "../shell/docking/dockGeometry";
import { defaultPanel, type PanelState } from "../shell/layout";

export const PANEL_MIN_HEIGHT = 90;
/** The window's inner height less the menu bar: what the stage can use. */
const TOP_BAR = 30;
/** Room the docked panel leaves above itself for the workspace. */
const WORKSPACE_ROOM = 100;
export const PANEL_KEY_STEP = 20;

export const usableHeight = (innerHeight: number): number => innerHeight - TOP_BAR;

/** The highest docked height for a usable height V: V − 100, but never below the least height. */
export const maxPanelHeight = (usable: number): number => Math.max(PANEL_MIN_HEIGHT, usable - WORKSPACE_ROOM);

/** The docked height shown: 90 .. V − 100 (90 wins in a short window), 240 for a height that is no number. */
export function clampPanelHeight(height: number, usable: number): number {
  const h = Number.isFinite(height) ? height : defaultPanel.height;
  return Math.max(PANEL_MIN_HEIGHT, Math.min(maxPanelHeight(usable), Math.round(h)));
}

export const togglePanel = (p: PanelState): PanelState => ({ ...p, open: !p.open, maximized: false });
export const toggleMaximizePanel = (p: PanelState): PanelState => ({ ...p, open: true, maximized: !p.maximized });
export const closePanel = (p: PanelState): PanelState => ({ ...p, open: false, maximized: false });

/** The height a resizer key gives, before clamping; null for a key the resizer ignores. */
export function keyedPanelHeight(key: string, height: number, usable: number): number | null {
  switch (key) {
    case "ArrowUp":
      return height + PANEL_KEY_STEP;
    case "ArrowDown":
      return height - PANEL_KEY_STEP;
    case "Home":
      return PANEL_MIN_HEIGHT;
    case "End":
      return usable - WORKSPACE_ROOM;
    default:
      return null;
  }
}

/** Where a dragged floating panel snaps back to: the bottom strip of its parent at the current height. */
export function panelHome(parent: FloatRect, height: number): FloatRect {
  return { x: parent.x, y: parent.y + parent.height - height, width: parent.width, height };
}

/** The size of the panel torn off from its docked rectangle. */
export function panelFloatSize(docked: FloatRect, view: Size): Size {
  return {
    width: Math.min(docked.width, Math.max(520, Math.round(0.62 * view.width))),
    height: Math.min(Math.max(docked.height, 260), Math.round(0.7 * view.height)),
  };
}

// The Properties panel's sizes: docked beside the canvas, and the least height it floats at.

export const PANEL_WIDTH = 264;
export const FLOAT_MIN_HEIGHT = 320;
/** In a window this narrow the docked panel gives the canvas room: a share of the window, at least the narrowest it reads at. */
const NARROW_WINDOW = 760;
const NARROW_SHARE = 0.36;
const NARROW_MIN = 180;

/** The docked panel's width in a window `windowWidth` wide. */
export function dockedPropertiesWidth(windowWidth: number): number {
  if (windowWidth > NARROW_WINDOW) return PANEL_WIDTH;
  return Math.max(NARROW_MIN, Math.min(PANEL_WIDTH, Math.round(windowWidth * NARROW_SHARE)));
}

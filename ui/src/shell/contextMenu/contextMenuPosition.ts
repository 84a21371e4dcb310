export interface Point {
  x: number;
  y: number;
}

const MENU_ROOM_X = 194;
const MENU_ROOM_Y = 84;

/** Where the context menu opens: at the pointer, kept 194 px from the right and 84 px from the bottom. */
export function contextMenuPosition(x: number, y: number, view: { width: number; height: number }): Point {
  return {
    x: Math.max(0, Math.min(x, view.width - MENU_ROOM_X)),
    y: Math.max(0, Math.min(y, view.height - MENU_ROOM_Y)),
  };
}

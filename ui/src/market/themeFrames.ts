// Docking the market list ("dir") on another side of a theme's terminal frame, and the attributes
// and grid variables of the terminal element.
//
//   frameWithoutList(galaxy.frame)            // {frame: ..., place: "left"}
//   terminalFrameProps(galaxy, "right")       // data-dock "right", --frame-* variables
import type { Grid, MarketTheme } from "./themes";

export type DockSide = "top" | "bottom" | "left" | "right";

export const dockSides: readonly DockSide[] = ["top", "bottom", "left", "right"];

const LIST = "dir";
const EMPTY = ".";
const listTrack = "minmax(240px,300px)";
const contentAreas = new Set(["tabs", "quote", "notice", "output", "body"]);

/** A track list split at white space outside parentheses: "minmax(0, 1fr) auto" gives two tracks. */
export function splitTracks(text: string): string[] {
  const tracks: string[] = [];
  let depth = 0;
  let token = "";
  for (const ch of text) {
    if (ch === "(") depth++;
    else if (ch === ")") depth = Math.max(0, depth - 1);
    if (depth === 0 && /\s/.test(ch)) {
      if (token) tracks.push(token);
      token = "";
    } else {
      token += ch;
    }
  }
  if (token) tracks.push(token);
  return tracks;
}

const cellsOf = (row: string): string[] => row.split(/\s+/).filter((c) => c !== "");
const gridOf = (columns: string[], rows: string[], cells: string[][]): Grid => ({
  columns: columns.join(" "),
  rows: rows.join(" "),
  areas: cells.map((r) => r.join(" ")),
});

// A list cell takes the nearest named cell to its left, else to its right, else stays empty.
function fillListCells(row: string[]): string[] {
  const named = (c: string) => c !== LIST && c !== EMPTY;
  return row.map((cell, i) => {
    if (cell !== LIST) return cell;
    for (let j = i - 1; j >= 0; j--) if (named(row[j])) return row[j];
    for (let j = i + 1; j < row.length; j++) if (named(row[j])) return row[j];
    return EMPTY;
  });
}

/** The frame without the market list, and the side the list had; null when the frame has no list to take out. */
export function frameWithoutList(frame: Grid | undefined): { frame: Grid; place: DockSide } | null {
  if (!frame) return null;
  const rows = splitTracks(frame.rows);
  const cells = frame.areas.map(cellsOf);
  if (rows.length !== cells.length) return null;
  const firstBody = cells.findIndex((r) => r.includes("body"));
  if (firstBody < 0) return null;
  const columns = splitTracks(frame.columns);

  const listOnly = (r: string[]) => r.includes(LIST) && r.every((c) => c === LIST || c === EMPTY);
  const listRow = cells.findIndex(listOnly);
  if (listRow >= 0) {
    return {
      frame: gridOf(columns, rows.toSpliced(listRow, 1), cells.toSpliced(listRow, 1)),
      place: listRow < firstBody ? "top" : "bottom",
    };
  }

  const bodyRow = cells[firstBody];
  const list = bodyRow.indexOf(LIST);
  if (list < 0) return null;
  const place: DockSide = list < bodyRow.indexOf("body") ? "left" : "right";
  return { frame: gridOf(columns, rows, cells.map(fillListCells)), place };
}

/** The frame with the market list on that side, or null when it cannot be placed there. */
export function frameWithListAt(frame: Grid | undefined, side: DockSide): Grid | null {
  const without = frameWithoutList(frame);
  if (!without) return null;
  const rows = splitTracks(without.frame.rows);
  const columns = splitTracks(without.frame.columns);
  const cells = without.frame.areas.map(cellsOf);
  const firstBody = cells.findIndex((r) => r.includes("body"));
  const bodyRow = cells[firstBody];

  if (side === "top" || side === "bottom") {
    const listRow = bodyRow.map((c) => (c === EMPTY ? EMPTY : LIST));
    const at =
      side === "top"
        ? cells.findIndex((r) => r.some((c) => contentAreas.has(c)))
        : cells.findLastIndex((r) => r.includes("body")) + 1;
    return gridOf(columns, rows.toSpliced(at, 0, "auto"), cells.toSpliced(at, 0, listRow));
  }

  if (columns.length !== cells[0].length || cells.some((r) => r.length !== columns.length)) return null;
  const column = side === "left" ? bodyRow.indexOf("body") : bodyRow.lastIndexOf("body");
  const at = side === "left" ? column : column + 1;
  const withList = cells.map((r) => r.toSpliced(at, 0, r[column] === "body" ? LIST : r[column]));
  return gridOf(columns.toSpliced(at, 0, listTrack), rows, withList);
}

export function canDock(theme: MarketTheme): boolean {
  return theme.blocks && frameWithoutList(theme.frame) !== null;
}

/** Where the theme's own frame docks the list, or null when it cannot dock. */
export function defaultDock(theme: MarketTheme): DockSide | null {
  return theme.blocks ? (frameWithoutList(theme.frame)?.place ?? null) : null;
}

export interface TerminalFrameProps {
  attributes: Record<string, string>;
  /** CSS variables of the grids: --frame-*, --pairs-*, --world-*, --calendar-* (columns, rows, areas). */
  style: Record<string, string>;
}

const areasValue = (areas: readonly string[]): string => areas.map((a) => `"${a}"`).join(" ");

function gridVariables(prefix: string, grid: Grid): Record<string, string> {
  return {
    [`--${prefix}-columns`]: grid.columns,
    [`--${prefix}-rows`]: grid.rows,
    [`--${prefix}-areas`]: areasValue(grid.areas),
  };
}

/** The terminal element's attributes and grid variables for the theme and the saved dock side. */
export function terminalFrameProps(theme: MarketTheme, savedSide: DockSide | null | undefined): TerminalFrameProps {
  const attributes: Record<string, string> = { "data-terminal-theme": theme.id };
  if (!theme.frame || !theme.bodies) return { attributes, style: {} };
  const fallback = defaultDock(theme);
  let side = savedSide && canDock(theme) ? savedSide : fallback;
  let frame = theme.frame;
  if (side && side !== fallback) {
    const moved = frameWithListAt(theme.frame, side);
    if (moved) frame = moved;
    else side = fallback;
  }
  if (side) {
    attributes["data-dock"] = side;
    attributes["data-dock-axis"] = side === "top" || side === "bottom" ? "row" : "column";
  }
  const style = {
    ...gridVariables("frame", frame),
    ...gridVariables("pairs", theme.bodies.pairs),
    ...gridVariables("world", theme.bodies.world),
    ...gridVariables("calendar", theme.bodies.calendar),
  };
  return { attributes, style };
}

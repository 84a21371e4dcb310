// The application's six themes. A theme sets the page's palette (the style sheet keys it on the
// root's data-theme) and, in the Market workspace, the terminal's layout: its frame grid, the
// grids of the non-board views and the animated background.

/** A CSS grid: track lists and one area text per row ("." for an empty cell). */
export interface Grid {
  columns: string;
  rows: string;
  areas: readonly string[];
}

export type ThemeBackground = "none" | "dither" | "lines" | "grid" | "stars" | "silk";

export interface MarketTheme {
  id: string;
  label: string;
  description: string;
  background: ThemeBackground;
  /** The theme arranges the market views as blocks on a board. */
  blocks: boolean;
  /** The terminal's grid; area names art, tape, tabs, quote, notice, output, body, dir (the market list), status. */
  frame?: Grid;
  /** The grids of the non-board layouts. */
  bodies?: { pairs: Grid; world: Grid; calendar: Grid };
}

const grid = (columns: string, rows: string, areas: string): Grid => ({ columns, rows, areas: areas.split(" / ") });

const calendarStacked = grid("minmax(0,1fr)", "max-content minmax(0,1fr)", "ahead / past");
const calendarSideBySide = grid("repeat(2, minmax(0,1fr))", "minmax(0,1fr)", "ahead past");

export const THEMES: readonly MarketTheme[] = [
  {
    id: "classic",
    label: "Classic",
    description: "The original VELMAR terminal",
    background: "none",
    blocks: true,
  },
  {
    id: "dither",
    label: "Dither",
    description: "One bit terminal, blocks to arrange on the left and markets on the right",
    background: "dither",
    blocks: true,
    frame: grid(
      "minmax(0,1fr) minmax(260px,330px)",
      "28px auto auto auto auto auto minmax(0,1fr) auto",
      "art art / tape tape / tabs tabs / quote quote / notice notice / output output / body dir / status status",
    ),
    bodies: {
      pairs: grid(
        "repeat(4, minmax(0,1fr))",
        "minmax(300px,1fr) auto auto",
        "chart chart chart chart / returns risk range candles / volume averages last last",
      ),
      world: grid("repeat(2, minmax(0,1fr))", "minmax(260px,1.4fr) auto minmax(180px,1fr)", "chart chart / figures source / values values"),
      calendar: calendarStacked,
    },
  },
  {
    id: "lines",
    label: "Line Waves",
    description: "Editorial terminal, a band of market cards on top, the tabs under it and blocks to arrange under the waves",
    background: "lines",
    blocks: true,
    frame: grid(
      "minmax(0,1fr)",
      "auto auto auto 40px auto auto minmax(0,1fr) auto auto",
      "dir / quote / tabs / art / notice / output / body / tape / status",
    ),
    bodies: {
      pairs: grid(
        "repeat(4, minmax(0,1fr))",
        "repeat(3, minmax(auto,1fr)) auto",
        "chart chart chart returns / chart chart chart risk / chart chart chart range / candles volume averages last",
      ),
      world: grid(
        "repeat(3, minmax(0,1fr))",
        "auto minmax(160px,1fr) minmax(180px,1fr)",
        "chart chart figures / chart chart source / values values values",
      ),
      calendar: calendarStacked,
    },
  },
  {
    id: "grid",
    label: "Grid Scan",
    description: "Scanner terminal inside a grid room, glass blocks with viewfinder corners to arrange and markets docked below",
    background: "grid",
    blocks: true,
    frame: grid(
      "24px minmax(0,1fr) 24px",
      "20px auto auto auto auto auto minmax(0,1fr) auto auto 14px",
      ". . . / . tape . / . tabs . / . quote . / . notice . / . output . / . body . / . dir . / . status . / . . .",
    ),
    bodies: {
      pairs: grid(
        "minmax(190px,230px) minmax(0,1fr) minmax(200px,250px)",
        "auto auto auto auto",
        "risk chart returns / range chart averages / candles chart last / volume chart last",
      ),
      world: grid("minmax(200px,250px) minmax(0,1fr) minmax(210px,260px)", "auto auto", "figures chart values / source chart values"),
      calendar: calendarSideBySide,
    },
  },
  {
    id: "galaxy",
    label: "Galaxy",
    description: "Deep field terminal, markets on a floating rail and blocks as cards floating in the sky, the price as a large hero",
    background: "stars",
    blocks: true,
    frame: grid(
      "minmax(200px,240px) minmax(0,1fr)",
      "auto auto auto auto minmax(0,1fr) auto auto",
      "dir tabs / dir quote / dir notice / dir output / dir body / dir tape / status status",
    ),
    bodies: {
      pairs: grid(
        "minmax(0,1fr) repeat(2, minmax(200px,250px))",
        "repeat(4, minmax(auto,1fr))",
        "chart returns risk / chart range averages / chart candles volume / chart last last",
      ),
      world: grid(
        "minmax(0,1fr) minmax(240px,290px)",
        "auto minmax(160px,1fr) minmax(180px,1fr)",
        "chart figures / chart source / values values",
      ),
      calendar: calendarStacked,
    },
  },
  {
    id: "silk",
    label: "Silk",
    description: "Satin terminal, blocks as soft panels on teal satin, the price as a hero that fades into the satin and charts with a satin sheen",
    background: "silk",
    blocks: true,
    frame: grid(
      "minmax(200px,240px) minmax(0,1fr)",
      "auto auto auto auto minmax(0,1fr) auto auto",
      "quote quote / notice notice / output output / dir tabs / dir body / tape tape / status status",
    ),
    bodies: {
      pairs: grid(
        "repeat(4, minmax(0,1fr))",
        "minmax(320px,1fr) auto auto",
        "chart chart chart chart / returns risk range averages / candles volume last last",
      ),
      world: grid("repeat(2, minmax(0,1fr))", "minmax(280px,1fr) auto minmax(0,1fr)", "chart chart / figures values / source values"),
      calendar: calendarSideBySide,
    },
  },
];

/** The theme of that id; classic for any other id. */
export function themeById(id: string | null | undefined): MarketTheme {
  return THEMES.find((t) => t.id === id) ?? THEMES[0];
}

export function arrangesBlocks(theme: MarketTheme): boolean {
  return theme.blocks;
}

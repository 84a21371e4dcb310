export interface Theme {
  id: string;
  label: string;
  /** Whether the theme lays the market views out in blocks. */
  blocks: boolean;
}

export const THEMES: readonly Theme[] = [
  { id: "classic", label: "Classic", blocks: false },
  { id: "dither", label: "Dither", blocks: false },
  { id: "lines", label: "Line Waves", blocks: false },
  { id: "grid", label: "Grid Scan", blocks: false },
  { id: "galaxy", label: "Galaxy", blocks: false },
  { id: "silk", label: "Silk", blocks: false },
];

export interface NodePreset {
  width: number;
  height: number;
  tag: string;
  backgroundColor: string;
  borderColor: string;
  radius: number;
  tagFontSize: number;
}

/** The default node appearance; the themes' own node looks come with the strategy canvas. */
export function nodePreset(_themeId: string, contrast: boolean): NodePreset {
  const base = { width: 180, height: 92, tag: "Prototype", radius: 6 };
  return contrast
    ? { ...base, backgroundColor: "#080d12", borderColor: "#8bafc2", tagFontSize: 13 }
    : { ...base, backgroundColor: "#11161c", borderColor: "#2b3540", tagFontSize: 12 };
}

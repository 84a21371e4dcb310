// A node's look on the canvas, stored under `__appearance` in its params: the presets of the
// themes, the default size of each category, and the reading and updating of stored values.
//
//   const preset = appearancePreset("galaxy", false);
//   categoryAppearance(preset, "indicator")                            // 240 x 128, radius 14
//   normalizeAppearance({ width: 1000 }, defaults).width                 // 520
//   updateAppearance(undefined, "width", 200)                            // { width: 200 }

export interface Appearance {
  tag: string;
  width: number;
  height: number;
  backgroundColor: string;
  borderColor: string;
  radius: number;
  tagFontSize: number;
}

export interface AppearancePreset extends Appearance {
  /** Scales every default corner radius; none means 1. */
  cornerFactor?: number;
}

export type AppearanceField = keyof Appearance;
export type SizeField = "width" | "height" | "radius" | "tagFontSize";

export const APPEARANCE_KEY = "__appearance";
export const TAG_LIMIT = 24;

export const SIZE_RANGES: Readonly<Record<SizeField, { min: number; max: number }>> = {
  width: { min: 120, max: 520 },
  height: { min: 60, max: 260 },
  radius: { min: 0, max: 28 },
  tagFontSize: { min: 10, max: 20 },
};

const SIZE_FIELDS = Object.keys(SIZE_RANGES) as SizeField[];
const COLOR_FIELDS = ["backgroundColor", "borderColor"] as const;
const APPEARANCE_FIELDS: readonly AppearanceField[] = ["tag", ...SIZE_FIELDS, ...COLOR_FIELDS];

export const STANDARD_PRESET: AppearancePreset = {
  tag: "Prototype",
  width: 180,
  height: 92,
  backgroundColor: "#11161c",
  borderColor: "#2b3540",
  radius: 6,
  tagFontSize: 12,
};

const CONTRAST = { borderColor: "#8bafc2", tagFontSize: 13 };

export const CONTRAST_PRESET: AppearancePreset = { ...STANDARD_PRESET, ...CONTRAST, backgroundColor: "#080d12" };

const THEME_LOOKS: Readonly<Record<string, Pick<AppearancePreset, "backgroundColor" | "borderColor" | "cornerFactor">>> = {
  dither: { backgroundColor: "#16141a", borderColor: "#4a4652", cornerFactor: 0 },
  lines: { backgroundColor: "#111215", borderColor: "#3a3d45", cornerFactor: 0 },
  grid: { backgroundColor: "#081720", borderColor: "#22566a", cornerFactor: 0 },
  galaxy: { backgroundColor: "#0a0d12", borderColor: "#262d38", cornerFactor: 1.2 },
  silk: { backgroundColor: "#0b1719", borderColor: "#22464a", cornerFactor: 1 },
};

const CATEGORY_SIZES: Readonly<Record<string, { width: number; height: number; radius: number }>> = {
  data: { width: 224, height: 128, radius: 10 },
  operation: { width: 224, height: 128, radius: 10 },
  indicator: { width: 240, height: 128, radius: 12 },
  logic: { width: 224, height: 128, radius: 10 },
  simulation: { width: 224, height: 108, radius: 4 },
};

const presets = new Map<string, AppearancePreset>();

/** The node look of a theme; high contrast keeps a listed theme's background. The same inputs give the same object. */
export function appearancePreset(themeId: string, highContrast: boolean): AppearancePreset {
  const look = Object.hasOwn(THEME_LOOKS, themeId) ? THEME_LOOKS[themeId] : null;
  if (!look) return highContrast ? CONTRAST_PRESET : STANDARD_PRESET;
  const key = `${themeId}:${highContrast}`;
  let preset = presets.get(key);
  if (!preset) {
    preset = highContrast ? { ...STANDARD_PRESET, ...look, ...CONTRAST } : { ...STANDARD_PRESET, ...look };
    presets.set(key, preset);
  }
  return preset;
}

/** The default look of a category under a preset, before its tag; no category keeps the preset's size. */
export function categoryAppearance(preset: AppearancePreset, category: string | undefined): Appearance {
  const size = category !== undefined && Object.hasOwn(CATEGORY_SIZES, category) ? CATEGORY_SIZES[category] : null;
  const { cornerFactor = 1, ...base } = preset;
  return {
    ...base,
    width: size?.width ?? base.width,
    height: size?.height ?? base.height,
    radius: Math.round((size?.radius ?? base.radius) * cornerFactor),
  };
}

const isRecord = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);
const HEX_COLOR = /^#[0-9a-f]{6}$/i;

function sizeValue(v: unknown, field: SizeField, fallback: number): number {
  if (typeof v !== "number" || !Number.isFinite(v)) return fallback;
  const { min, max } = SIZE_RANGES[field];
  return Math.min(max, Math.max(min, Math.round(v)));
}

/** The first `TAG_LIMIT` characters of a text. */
export function cutTag(tag: string): string {
  const chars = [...tag];
  return chars.length > TAG_LIMIT ? chars.slice(0, TAG_LIMIT).join("") : tag;
}

function fieldValue(field: AppearanceField, v: unknown, defaults: Appearance): Appearance[AppearanceField] {
  if (field === "tag") return typeof v === "string" ? cutTag(v) : defaults.tag;
  if (field === "backgroundColor" || field === "borderColor") return typeof v === "string" && HEX_COLOR.test(v) ? v.toLowerCase() : defaults[field];
  return sizeValue(v, field, defaults[field]);
}

/** A full appearance from a stored value: each usable field taken (rounded, clamped, cut), the rest from the defaults. */
export function normalizeAppearance(stored: unknown, defaults: Appearance): Appearance {
  const value = isRecord(stored) ? stored : {};
  const out = { ...defaults };
  for (const field of APPEARANCE_FIELDS) (out as Record<string, unknown>)[field] = fieldValue(field, value[field], defaults);
  return out;
}

/** The object to store after one field changed: the stored keys plus that one, appearance fields normalised. */
export function updateAppearance(stored: unknown, field: AppearanceField, value: unknown): Record<string, unknown> {
  const changed = { ...(isRecord(stored) ? stored : {}), [field]: value };
  const normal = normalizeAppearance(changed, STANDARD_PRESET);
  const out: Record<string, unknown> = {};
  for (const key of Object.keys(changed)) {
    out[key] = (APPEARANCE_FIELDS as readonly string[]).includes(key) ? normal[key as AppearanceField] : changed[key];
  }
  return out;
}

import { describe, expect, it } from "vitest";
import { appearancePreset, categoryAppearance, normalizeAppearance, STANDARD_PRESET, updateAppearance, type Appearance } from "./appearance";

const defaults: Appearance = { ...categoryAppearance(STANDARD_PRESET, "indicator"), tag: "RSI" };

describe("normalizeAppearance", () => {
  it.each<[string, unknown, Partial<Appearance>]>([
    ["out-of-range width, a number as tag, an upper-case border", { width: 1000, tag: 42, borderColor: "#ABCDEF" }, { width: 520, tag: "RSI", borderColor: "#abcdef" }],
    ["sizes rounded and clamped below", { width: 130.6, height: 10, radius: -3, tagFontSize: 14.5 }, { width: 131, height: 60, radius: 0, tagFontSize: 15 }],
    ["non-finite and non-number sizes", { width: Number.NaN, height: "200", radius: null }, { width: 240, height: 128, radius: 12 }],
    ["a tag of 30 characters, its first 24", { tag: "abcdefghijklmnopqrstuvwxyz0123" }, { tag: "abcdefghijklmnopqrstuvwx" }],
    ["an empty tag is kept", { tag: "" }, { tag: "" }],
    ["colours that are not six hexadecimal digits", { backgroundColor: "#abc", borderColor: "red" }, { backgroundColor: "#11161c", borderColor: "#2b3540" }],
    ["an array counts as empty", [1, 2], {}],
    ["a text counts as empty", "wide", {}],
  ])("%s", (_, stored, expected) => {
    expect(normalizeAppearance(stored, defaults)).toEqual({ ...defaults, ...expected });
  });
});

describe("updateAppearance", () => {
  it("stores only the touched fields, normalised, and keeps other keys", () => {
    expect(updateAppearance(undefined, "width", 200)).toEqual({ width: 200 });
    expect(updateAppearance({ width: 200 }, "width", 600)).toEqual({ width: 520 });
    expect(updateAppearance({ tag: 42, note: "mine" }, "borderColor", "#FFAA00")).toEqual({ tag: "Prototype", note: "mine", borderColor: "#ffaa00" });
  });
});

describe("presets and category sizes", () => {
  const look = (theme: string, contrast: boolean, category?: string) => {
    const { width, height, radius, backgroundColor, borderColor, tagFontSize } = categoryAppearance(appearancePreset(theme, contrast), category);
    return { width, height, radius, backgroundColor, borderColor, tagFontSize };
  };

  it.each([
    ["classic indicator", "classic", false, "indicator", { width: 240, height: 128, radius: 12, backgroundColor: "#11161c", borderColor: "#2b3540", tagFontSize: 12 }],
    ["galaxy indicator: corners 1.2 times", "galaxy", false, "indicator", { width: 240, height: 128, radius: 14, backgroundColor: "#0a0d12", borderColor: "#262d38", tagFontSize: 12 }],
    ["dither: square corners", "dither", false, "logic", { width: 224, height: 128, radius: 0, backgroundColor: "#16141a", borderColor: "#4a4652", tagFontSize: 12 }],
    ["an unlisted category keeps the preset's size", "silk", false, "timeframe", { width: 180, height: 92, radius: 6, backgroundColor: "#0b1719", borderColor: "#22464a", tagFontSize: 12 }],
    ["high contrast of a listed theme keeps its background", "grid", true, "simulation", { width: 224, height: 108, radius: 0, backgroundColor: "#081720", borderColor: "#8bafc2", tagFontSize: 13 }],
    ["high contrast of an unknown theme", "nonesuch", true, undefined, { width: 180, height: 92, radius: 6, backgroundColor: "#080d12", borderColor: "#8bafc2", tagFontSize: 13 }],
  ])("%s", (_, theme, contrast, category, expected) => {
    expect(look(theme, contrast, category)).toEqual(expected);
  });

  it("gives the same preset object for the same theme", () => {
    expect(appearancePreset("galaxy", true)).toBe(appearancePreset("galaxy", true));
  });
});

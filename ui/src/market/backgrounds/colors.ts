// Colours read from the terminal's style variables at drawing time.

export type Rgb = [number, number, number];

export interface Rgba {
  rgb: Rgb;
  /** 0..1 */
  alpha: number;
}

/** #rgb, #rrggbb or #rrggbbaa; null for anything else. */
export function parseHex(text: string): Rgba | null {
  const hex = text.trim().toLowerCase();
  let m = /^#([0-9a-f])([0-9a-f])([0-9a-f])$/.exec(hex);
  if (m) return { rgb: [m[1], m[2], m[3]].map((c) => parseInt(c + c, 16)) as Rgb, alpha: 1 };
  m = /^#([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})?$/.exec(hex);
  if (!m) return null;
  return { rgb: [m[1], m[2], m[3]].map((c) => parseInt(c, 16)) as Rgb, alpha: m[4] ? parseInt(m[4], 16) / 255 : 1 };
}

/** The element's style variable, or the fallback when it is not set. */
export function styleVar(element: Element, name: string, fallback: string): string {
  const value = getComputedStyle(element).getPropertyValue(name).trim();
  return value === "" ? fallback : value;
}

/** A colour variable as RGBA; the fallback stands in for a value that is not a hex colour. */
export function colorVar(element: Element, name: string, fallback: string): Rgba {
  return parseHex(styleVar(element, name, fallback)) ?? parseHex(fallback)!;
}

export const cssColor = ({ rgb, alpha }: Rgba, times = 1): string => `rgba(${rgb[0]}, ${rgb[1]}, ${rgb[2]}, ${+(alpha * times).toFixed(4)})`;

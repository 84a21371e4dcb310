// The point-size field: what its text sends to the translation.
//   pointFromText(" 0,01 ")   // 0.01
//   pointFromText("1001")     // null

const MAX_POINT = 1000;

/** The point the text names: trimmed, its first comma read as a point, finite, above 0 and at most 1000; else null. */
export function pointFromText(text: string): number | null {
  const trimmed = text.trim();
  if (trimmed === "") return null;
  const value = Number(trimmed.replace(",", "."));
  return Number.isFinite(value) && value > 0 && value <= MAX_POINT ? value : null;
}

/** An empty field is valid (distances stay unknown); any other text must name a point. */
export const isPointTextValid = (text: string) => text.trim() === "" || pointFromText(text) !== null;

// What the Properties panel's fields accept: parameter numbers on their step grid, appearance
// sizes as whole pixels in range, and what a size field shows and reports when it is left.
import { fitsParamStep } from "../shell/commands/catalog";
import { TAG_LIMIT } from "./appearance";
import type { NumberParamSpec } from "./catalogView";

export interface FieldInput {
  invalid: boolean;
  /** The value to report, when the text yields one. */
  value: number | null;
}

const INVALID: FieldInput = { invalid: true, value: null };

/** A typed number: null for blank or non-numeric text. */
function typedNumber(text: string): number | null {
  if (text.trim() === "") return null;
  const v = Number(text);
  return Number.isFinite(v) ? v : null;
}

/** A number parameter's text: valid only when it passes the parameter step check. */
export function numberParamInput(text: string, param: Pick<NumberParamSpec, "min" | "max" | "step">): FieldInput {
  const v = typedNumber(text);
  return v !== null && fitsParamStep(param, v) ? { invalid: false, value: v } : INVALID;
}

export interface SizeRange {
  min: number;
  max: number;
}

/** An appearance size while typing: an in-range number is reported rounded; anything else is marked. */
export function sizeInput(text: string, range: SizeRange): FieldInput {
  const v = typedNumber(text);
  return v !== null && v >= range.min && v <= range.max ? { invalid: false, value: Math.round(v) } : INVALID;
}

/** An appearance size on leaving: blank or non-numeric text shows the current value again; a number is rounded and clamped. */
export function sizeLeave(text: string, range: SizeRange, current: number): { text: string; value: number | null } {
  const v = typedNumber(text);
  if (v === null) return { text: String(current), value: null };
  const value = Math.min(range.max, Math.max(range.min, Math.round(v)));
  return { text: String(value), value };
}

export const sizeTooltip = (range: SizeRange) => `${range.min}–${range.max} px`;

export const tagCount = (tag: string) => `${[...tag].length} / ${TAG_LIMIT} characters`;

// The markets chosen for a comparison: at most six, listed pairs first, others typed in.
import { PairCatalog } from "../comparison/pairCatalog";

export const MAX_COMPARED = 6;
export const defaultComparePairs: readonly string[] = ["BTCUSDT", "ETHUSDT", "SOLUSDT"];

/** Trimmed, upper case, only A-Z and 0-9. */
export const cleanPair = (text: string): string => text.trim().toUpperCase().replace(/[^A-Z0-9]/g, "");

/** Removes a chosen symbol, or adds it at the end while fewer than six are chosen. */
export function togglePair(pairs: readonly string[], symbol: string): string[] {
  if (pairs.includes(symbol)) return pairs.filter((p) => p !== symbol);
  return pairs.length < MAX_COMPARED ? [...pairs, symbol] : [...pairs];
}

/** Adds the cleaned text at the end when it is new, not empty and there is room; else the pairs as they were. */
export function addPair(pairs: readonly string[], text: string): string[] {
  const symbol = cleanPair(text);
  if (symbol === "" || pairs.includes(symbol) || pairs.length >= MAX_COMPARED) return [...pairs];
  return [...pairs, symbol];
}

export interface CompareButton {
  symbol: string;
  pressed: boolean;
  /** Not chosen while the comparison is full. */
  full: boolean;
}

/** The toggle buttons: every listed pair in order, then each chosen symbol outside the list. */
export function compareButtons(pairs: readonly string[]): CompareButton[] {
  const listed = PairCatalog.map((p) => p.symbol);
  const symbols = [...listed, ...pairs.filter((p) => !listed.includes(p))];
  const full = pairs.length >= MAX_COMPARED;
  return symbols.map((symbol) => {
    const pressed = pairs.includes(symbol);
    return { symbol, pressed, full: full && !pressed };
  });
}

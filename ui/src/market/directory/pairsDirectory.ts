// What the pairs directory shows: the rows that pass the group and the search, in the chosen
// sort, an extra row that opens a typed symbol, and the count of pairs up and down.
import { pairMatches } from "../marketApi";
import type { MarketPair, Ticker } from "../marketTypes";
import { sortRows, type DirectorySort } from "./directorySort";

export const ALL_GROUPS = "All";
export const maxSearch = 40;

/** The typed text as a symbol: trimmed, upper case, without spaces, slashes and hyphens; null unless 5 to 20 of A-Z and 0-9. */
export function normalizePairInput(text: string): string | null {
  const symbol = text.trim().toUpperCase().replace(/[\s/-]/g, "");
  return /^[A-Z0-9]{5,20}$/.test(symbol) ? symbol : null;
}

/** "All", then each group of the catalog once, in catalog order. */
export const groupsOf = (pairs: readonly MarketPair[]): string[] => [ALL_GROUPS, ...new Set(pairs.map((p) => p.group))];

/** The group's label in the filter. */
export const groupLabel = (group: string): string => (group === "Gold and currencies" ? "Gold and FX" : group);

export interface DirectoryRows {
  rows: MarketPair[];
  /** A typed symbol that is not in the catalog, offered to open. */
  open: string | null;
}

export function directoryRows(
  pairs: readonly MarketPair[],
  search: string,
  group: string,
  sort: DirectorySort,
  tickers: Readonly<Record<string, Ticker>>,
): DirectoryRows {
  const kept = pairs.filter((p) => (group === ALL_GROUPS || p.group === group) && pairMatches(p, search));
  const rows = sortRows(kept, sort, (p, key) => {
    const t = tickers[p.symbol];
    return key === "last" ? t?.last : t?.changePct;
  });
  const typed = normalizePairInput(search);
  return { rows, open: typed && !pairs.some((p) => p.symbol === typed) ? typed : null };
}

/** The symbol Enter opens: the first row's, else the typed one when valid. */
export function enterSymbol(rows: DirectoryRows, search: string): string | null {
  return rows.rows[0]?.symbol ?? rows.open ?? normalizePairInput(search);
}

export interface Breadth {
  up: number;
  down: number;
  /** The up part of the bar, percent. */
  upPct: number;
}

/** Over the catalog pairs with a ticker: up when the change is above 0, down otherwise; null without any ticker. */
export function breadthOf(pairs: readonly MarketPair[], tickers: Readonly<Record<string, Ticker>>): Breadth | null {
  let up = 0;
  let down = 0;
  for (const p of pairs) {
    const t = tickers[p.symbol];
    if (!t) continue;
    if (t.changePct > 0) up++;
    else down++;
  }
  const counted = up + down;
  return counted === 0 ? null : { up, down, upPct: (up / counted) * 100 };
}

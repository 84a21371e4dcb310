// The page's built-in Binance pairs with their names and search words, and the search over them
// and the user's own datasets that the market box lists.
import type { DatasetManifest } from "../../api/engineCommands";
import { MONTHS } from "../toolbar/periods";

export type PairGroup = "Crypto" | "Gold and currencies";

export interface CatalogPair {
  symbol: string;
  name: string;
  group: PairGroup;
  words: string;
  /** The month the exchange's data starts, "YYYY-MM", when it is later than the archive's start. */
  since?: string;
}

const CRYPTO: PairGroup = "Crypto";
const GOLD: PairGroup = "Gold and currencies";

export const PairCatalog: readonly CatalogPair[] = [
  { symbol: "BTCUSDT", name: "Bitcoin", group: CRYPTO, words: "btc bitcoin" },
  { symbol: "ETHUSDT", name: "Ether", group: CRYPTO, words: "eth ether ethereum" },
  { symbol: "SOLUSDT", name: "Solana", group: CRYPTO, words: "sol solana" },
  { symbol: "BNBUSDT", name: "BNB", group: CRYPTO, words: "bnb binance coin" },
  { symbol: "XRPUSDT", name: "XRP", group: CRYPTO, words: "xrp ripple" },
  { symbol: "ADAUSDT", name: "Cardano", group: CRYPTO, words: "ada cardano" },
  { symbol: "DOGEUSDT", name: "Dogecoin", group: CRYPTO, words: "doge dogecoin" },
  { symbol: "LINKUSDT", name: "Chainlink", group: CRYPTO, words: "link chainlink" },
  { symbol: "ETHBTC", name: "Ether priced in bitcoin", group: CRYPTO, words: "eth btc ether bitcoin" },
  { symbol: "PAXGUSDT", name: "Gold token, one ounce of gold", group: GOLD, words: "gold oro xau paxg pax gold ounce onza", since: "2020-08" },
  { symbol: "EURUSDT", name: "Euro", group: GOLD, words: "eur euro europe europa", since: "2020-01" },
  { symbol: "USDTARS", name: "Argentine peso, crypto dollar", group: GOLD, words: "ars peso argentina argentino dolar cripto blue", since: "2023-04" },
  { symbol: "USDTBRL", name: "Brazilian real", group: GOLD, words: "brl real brazil brasil", since: "2020-10" },
  { symbol: "USDTMXN", name: "Mexican peso", group: GOLD, words: "mxn peso mexico mexicano", since: "2024-04" },
  { symbol: "USDTTRY", name: "Turkish lira", group: GOLD, words: "try lira turkey turquia", since: "2019-12" },
];

export const YOUR_DATA = "Your data";

const bySymbol = new Map(PairCatalog.map((p) => [p.symbol, p]));

export const catalogPair = (symbol: string): CatalogPair | undefined => bySymbol.get(symbol);

/** Decomposed, without combining marks, lower case, single spaces, trimmed. */
export function normalizeSearch(text: string): string {
  return text.normalize("NFD").replace(/[\u0300-\u036f]/g, "").toLowerCase().replace(/\s+/g, " ").trim();
}

const pairWords = new Map(
  PairCatalog.map((p) => [p.symbol, normalizeSearch(`${p.name} ${p.words}`).split(/[ ,]+/).filter(Boolean)]),
);

/** Whether the pair's symbol contains the query, or every query word begins a word of its name or search words. */
export function matchesPair(pair: CatalogPair, query: string): boolean {
  const q = normalizeSearch(query);
  if (q === "") return true;
  if (pair.symbol.toLowerCase().includes(q.replace(/ /g, ""))) return true;
  const words = pairWords.get(pair.symbol) ?? normalizeSearch(`${pair.name} ${pair.words}`).split(/[ ,]+/);
  return q.split(" ").every((w) => words.some((word) => word.startsWith(w)));
}

export type MarketOption =
  | { kind: "pair"; key: string; heading: string | null; pair: CatalogPair }
  | { kind: "dataset"; key: string; heading: string | null; dataset: DatasetManifest };

/** The pairs that match in list order, then the datasets whose symbol and file name contain the query. */
export function marketOptions(query: string, datasets: readonly DatasetManifest[]): MarketOption[] {
  const q = normalizeSearch(query);
  const options: MarketOption[] = [];
  let group: string | null = null;
  const heading = (name: string) => (name === group ? null : (group = name));
  for (const pair of PairCatalog) {
    if (matchesPair(pair, q)) options.push({ kind: "pair", key: `pair:${pair.symbol}`, heading: heading(pair.group), pair });
  }
  for (const dataset of datasets) {
    if (normalizeSearch(`${dataset.spec?.symbol ?? ""} ${dataset.fileName}`).includes(q)) {
      options.push({ kind: "dataset", key: `dataset:${dataset.id}`, heading: heading(YOUR_DATA), dataset });
    }
  }
  return options;
}

/** "2020-08" → "Aug 2020". */
export function sinceText(month: string): string {
  const [year, m] = month.split("-");
  return `${MONTHS[Number(m) - 1] ?? m} ${year}`;
}

/** The short name of a listed pair outside the Crypto group (up to the first comma), else null. */
export function pairTag(symbol: string): { text: string; title: string } | null {
  const pair = bySymbol.get(symbol);
  if (!pair || pair.group === CRYPTO) return null;
  return { text: pair.name.split(",")[0], title: pair.name };
}

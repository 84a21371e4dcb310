// The market workspace's one way to the core's market commands, and the pure helpers the pairs
// views and charts share: chart intervals, ticker batches and their merge, and the pair search.
//
//   const chart = await marketApi.chart("BTCUSDT", "1h");
//   const batches = tickerBatches(pairs, "BTCUSDT");
import { invoke } from "../shell/ipc";
import type {
  ChartInterval,
  IndicatorRequest,
  IndicatorResult,
  LiveCandle,
  MarketChart,
  MarketPair,
  OlderCandles,
  Ticker,
  TickerBatch,
} from "./marketTypes";

/** One function per market command; each answers the command's value or rejects with its text unchanged. */
export const marketApi = {
  pairs: () => invoke<MarketPair[]>("market_pairs"),
  chart: (symbol: string, interval: ChartInterval) => invoke<MarketChart>("market_chart", { symbol, interval }),
  tickers: (symbols: readonly string[]) => invoke<TickerBatch>("market_tickers", { symbols }),
  older: (symbol: string, interval: ChartInterval, before: number) =>
    invoke<OlderCandles>("market_older_candles", { symbol, interval, before }),
  heikinAshi: (candles: readonly LiveCandle[]) => invoke<LiveCandle[]>("market_heikin_ashi", { candles }),
  /** Answers the full path of the written file. */
  exportCandles: (fileName: string, base: string, quote: string, candles: readonly LiveCandle[]) =>
    invoke<string>("market_export_candles", { fileName, base, quote, candles }),
  indicators: (
    openTimes: readonly number[],
    closes: readonly number[],
    intervalSeconds: number,
    quote: string,
    requests: readonly IndicatorRequest[],
  ) => invoke<IndicatorResult[]>("market_indicators", { openTimes, closes, intervalSeconds, quote, requests }),
};

export type MarketApi = typeof marketApi;

/** The chart intervals, each with the span its recent candles cover. */
export const chartIntervals: readonly { interval: ChartInterval; span: string }[] = [
  { interval: "1h", span: "7 days" },
  { interval: "4h", span: "30 days" },
  { interval: "1d", span: "1 year" },
  { interval: "1w", span: "5 years" },
];

/** Most symbols in one ticker request. */
export const tickerBatchSize = 20;

/** The first 20 pairs, then the current symbol alone when it is not among them. */
export function tickerBatches(pairs: readonly MarketPair[], current?: string | null): string[][] {
  const first = pairs.slice(0, tickerBatchSize).map((p) => p.symbol);
  const batches = [first];
  if (current && !first.includes(current)) batches.push([current]);
  return batches.filter((b) => b.length > 0);
}

/** The latest ticker of each symbol, when it came, and the failure of its last failed batch. */
export interface TickerState {
  tickers: Readonly<Record<string, Ticker>>;
  at: Readonly<Record<string, number>>;
  failed: Readonly<Record<string, string>>;
}

export const emptyTickerState: TickerState = { tickers: {}, at: {}, failed: {} };

function reasonText(reason: unknown): string {
  if (reason === undefined || reason === null || reason === "") return "No answer";
  if (typeof reason === "string") return reason;
  if (reason instanceof Error) return reason.message || "No answer";
  return String(reason);
}

/**
 * The state after one poll: `answers` are the settled requests of `batches`, in batch order. A
 * failed batch marks only its own symbols and keeps their last known tickers.
 */
export function mergeTickerAnswers(
  state: TickerState,
  batches: readonly (readonly string[])[],
  answers: readonly PromiseSettledResult<TickerBatch>[],
): TickerState {
  const tickers = { ...state.tickers };
  const at = { ...state.at };
  const failed = { ...state.failed };
  batches.forEach((symbols, i) => {
    const answer = answers[i];
    if (answer?.status === "fulfilled") {
      for (const symbol of symbols) delete failed[symbol];
      for (const ticker of answer.value.tickers) {
        tickers[ticker.symbol] = ticker;
        at[ticker.symbol] = answer.value.fetchedAt;
      }
    } else {
      const text = reasonText(answer?.reason);
      for (const symbol of symbols) failed[symbol] = text;
    }
  });
  return { tickers, at, failed };
}

/** Accent-free lower case with single blanks: "  Bítcoin " → "bitcoin". */
export function normalizeSearch(text: string): string {
  return text
    .normalize("NFD")
    .replace(/[\u0300-\u036f]/g, "")
    .toLowerCase()
    .replace(/\p{White_Space}+/gu, " ")
    .replace(/^ | $/g, "");
}

/** Whether the pair matches a search: its symbol contains the query (btc/usdt finds BTCUSDT), or each query word begins a word of its name, search words or group. */
export function pairMatches(pair: MarketPair, query: string): boolean {
  const q = normalizeSearch(query);
  if (q === "") return true;
  if (pair.symbol.toLowerCase().includes(q.replace(/[ /-]/g, ""))) return true;
  const words = normalizeSearch([pair.name, pair.words, pair.group].join(" "))
    .split(/[ ,]+/)
    .filter((w) => w !== "");
  return q.split(" ").every((part) => words.some((w) => w.startsWith(part)));
}

// The records the core's market commands answer, as the page reads them.

/** One offered pair of the built-in catalog. */
export interface MarketPair {
  symbol: string;
  name: string;
  group: string;
  /** Extra search words, separated by blanks or commas. */
  words: string;
  quoteCurrency: string;
}

/** The 24-hour figures of one pair. */
export interface Ticker {
  symbol: string;
  last: number;
  changePct: number;
  open: number;
  high: number;
  low: number;
  weightedAvg: number;
  volume: number;
  quoteVolume: number;
  trades: number;
  bid: number | null;
  ask: number | null;
  spreadBps: number | null;
  rangePositionPct: number | null;
  openTime: number;
  closeTime: number;
}

export interface TickerBatch {
  tickers: Ticker[];
  source: string;
  /** Unix milliseconds, read before the request was sent. */
  fetchedAt: number;
}

/** One chart candle; times are Unix milliseconds, UTC. */
export interface LiveCandle {
  openTime: number;
  open: number;
  high: number;
  low: number;
  close: number;
  volume: number;
  quoteVolume: number;
  changePct: number;
}

export type ChartInterval = "1h" | "4h" | "1d" | "1w";

export interface ChartSummary {
  last: number;
  changePct: number;
  high: number;
  low: number;
  quoteVolume: number;
}

export interface ReturnWindow {
  label: string;
  candles: number;
  pct: number | null;
}

export interface AverageDistance {
  period: number;
  value: number;
  distancePct: number;
}

export interface UpDownBalance {
  up: number;
  down: number;
  flat: number;
  upVolume: number;
  downVolume: number;
  flatVolume: number;
}

export interface DistributionBucket {
  fromPct: number;
  toPct: number;
  count: number;
}

export interface CandleMove {
  openTime: number;
  pct: number;
}

export interface MarketStats {
  returns: ReturnWindow[];
  volatilityPct: number | null;
  maxDrawdownPct: number;
  fromHighPct: number;
  fromLowPct: number;
  rangePositionPct: number;
  atrPct: number | null;
  meanRangePct: number | null;
  upSharePct: number | null;
  streak: number;
  best: CandleMove | null;
  worst: CandleMove | null;
  meanQuoteVolume: number | null;
  lastVolumeRatio: number | null;
  averages: AverageDistance[];
  balance: UpDownBalance;
  distribution: DistributionBucket[];
  closedCandles: number;
}

/** The answer of market_chart. */
export interface MarketChart {
  symbol: string;
  interval: ChartInterval;
  intervalSeconds: number;
  baseCurrency: string;
  quoteCurrency: string;
  /** Oldest first. */
  candles: LiveCandle[];
  /** The newest candle has not closed yet. */
  lastOpen: boolean;
  summary: ChartSummary;
  stats: MarketStats;
  source: string;
  fetchedAt: number;
}

/** The answer of market_older_candles. */
export interface OlderCandles {
  candles: LiveCandle[];
  /** Nothing older exists. */
  complete: boolean;
}

export type IndicatorRequest =
  | { kind: "sma"; period: number }
  | { kind: "ema"; period: number }
  | { kind: "bollinger"; period: number; deviations: number }
  | { kind: "rsi"; period: number }
  | { kind: "macd"; fast: number; slow: number; signal: number };

export interface IndicatorLine {
  name: string;
  style: "line" | "columns";
  /** One entry per candle. */
  values: (number | null)[];
}

export interface IndicatorResult {
  label: string;
  pane: "price" | "lower";
  bounds: [number, number] | null;
  levels: number[];
  lines: IndicatorLine[];
}

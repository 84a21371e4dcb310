// What the Engine view derives from its choices, and the status line of its toolbar.
import type { GraphDocument } from "../../shared/graphDocument";
import type { DatasetManifest, DownloadRequest } from "../../api/engineCommands";
import { downloadRequestCheck, marketOfDataset, matchingDataset } from "../downloadRequest";
import { EVENT_WINDOW_LABEL } from "../runController";
import { groupedNumber } from "../runFormat";
import { intervalName, isRunInterval } from "../runLimits";
import { hasLongEntry, timeframeAnalysis, timeframeCheck, type TimeframeFacts } from "../timeframes";
import { dayCount } from "../toolbar/periods";

export type Source = "binance" | "csv";
export type StrategyMode = "canvas" | "signals";
export type StatusTone = "pending" | "warning" | "ok";

/** A signals file fixes no timeframe, so a signals run is never refused for its interval. */
export const signalsTimeframeFacts: TimeframeFacts = { fixed: null, conflict: false, ceiling: null, fixedBy: "Price Series" };

export interface EngineChoices {
  source: Source;
  market: DownloadRequest;
  latest: string;
  datasets: readonly DatasetManifest[];
  csvId: string;
  mode: StrategyMode;
  hasSignals: boolean;
  working: boolean;
  downloading: boolean;
}

export interface EngineDerived {
  ownDatasets: DatasetManifest[];
  matching: DatasetManifest | undefined;
  requestProblem: string | null;
  facts: TimeframeFacts;
  chosen: DatasetManifest | undefined;
  recent: DownloadRequest[];
  canBacktest: boolean;
  marketUsable: boolean;
  intervalName: string | null;
  timeframeProblem: string | null;
  days: number;
}

const RECENT = 8;

export function deriveEngine(c: EngineChoices, graph: GraphDocument): EngineDerived {
  const markets = c.datasets.map((m) => [m, marketOfDataset(m)] as const);
  const ownDatasets = markets.filter(([, market]) => market === null).map(([m]) => m);
  const matching = matchingDataset(c.datasets, c.market);
  const requestProblem = c.source === "binance" ? downloadRequestCheck(c.market, c.latest) : null;
  const facts = c.mode === "signals" ? signalsTimeframeFacts : timeframeAnalysis(graph);
  const chosen = c.source === "binance" ? matching : ownDatasets.find((m) => m.id === c.csvId);
  const recent = markets.flatMap(([, market]) => (market ? [market] : [])).slice(-RECENT);
  const canBacktest = c.mode === "signals" ? c.hasSignals : hasLongEntry(graph);
  const marketUsable = c.source === "binance" ? requestProblem === null : chosen !== undefined;
  const name = c.source === "binance" ? c.market.interval : chosen ? intervalName(chosen.spec.intervalSeconds) : null;
  const timeframeProblem = name !== null && isRunInterval(name) ? timeframeCheck(facts, name) : null;
  return {
    ownDatasets,
    matching,
    requestProblem,
    facts,
    chosen,
    recent,
    canBacktest,
    marketUsable,
    intervalName: name,
    timeframeProblem,
    days: dayCount(c.market.from, c.market.to),
  };
}

export interface StatusInput {
  source: Source;
  mode: StrategyMode;
  chosen: DatasetManifest | undefined;
  requestProblem: string | null;
  timeframeProblem: string | null;
  downloading: boolean;
  canBacktest: boolean;
  invalid: readonly string[];
  days: number;
}

/** The toolbar's status line: the first rule that applies. */
export function engineStatus(s: StatusInput): { text: string; tone: StatusTone } {
  if (s.source === "csv" && !s.chosen) return { text: "Choose a market or one of your datasets.", tone: "pending" };
  if (s.source === "binance" && s.requestProblem) return { text: s.requestProblem, tone: "warning" };
  if (s.timeframeProblem) return { text: s.timeframeProblem, tone: "warning" };
  if (s.downloading) return { text: "Downloading and verifying each archive. A long range can take a minute.", tone: "pending" };
  if (s.canBacktest && s.invalid.length > 0) {
    const costs = s.invalid.filter((label) => label !== EVENT_WINDOW_LABEL);
    const text = costs.length === 0 ? "Check the event window in Events." : `Check ${costs.join(", ")} in Costs.`;
    return { text, tone: "warning" };
  }
  if (s.canBacktest && s.chosen) {
    const verified = s.chosen.spec.venue === "Binance" ? " verified" : "";
    return { text: `Ready · ${groupedNumber(s.chosen.rows)}${verified} candles`, tone: "ok" };
  }
  if (s.canBacktest) {
    return { text: `Not downloaded yet · Run downloads ${groupedNumber(s.days)} ${s.days === 1 ? "day" : "days"} first`, tone: "pending" };
  }
  if (s.mode === "signals") {
    return { text: "Choose a signals file. Its times must be candle open times of this market, in UTC.", tone: "warning" };
  }
  return {
    text: "Add a Long entry node and connect a condition to run a backtest. Run calculation works without it.",
    tone: "warning",
  };
}

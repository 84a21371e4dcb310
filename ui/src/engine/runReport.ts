// The parts of a finished run report that the result views read, as the run commands answer them.
// Every part beyond the run id may be absent in a report from an older or a different kind of run,
// so the views read through these types without assuming more.
import type { ExitReason, ProfitFactor, RunReport } from "../api/engineCommands";

export type Maybe = number | null | undefined;

export interface Metrics {
  totalReturnPct?: number | null;
  maxDrawdownPct?: number | null;
  trades?: number;
  rejectedEntries?: number;
  exposurePct?: number | null;
  winRatePct?: number | null;
  expectancyPct?: number | null;
  profitFactor?: ProfitFactor;
  lowSample?: boolean;
}

export type ReportTrade = {
  entryBar: number;
  exitBar: number;
  entryTime?: number;
  exitTime?: number;
  entryPrice?: number;
  exitPrice?: number;
  returnPct?: number;
  netPnl?: number;
  barsHeld?: number;
  exitReason: ExitReason;
};

export interface Stats {
  cagrPct?: number | null;
  volatilityPct?: number | null;
  sharpe?: number | null;
  sortino?: number | null;
  calmar?: number | null;
  excessReturnPct?: number | null;
  payoffRatio?: number | null;
  avgWinPct?: number | null;
  avgLossPct?: number | null;
  bestTradePct?: number | null;
  worstTradePct?: number | null;
  avgBarsHeld?: number | null;
  netProfit?: number | null;
  totalFees?: number | null;
  maxConsecutiveWins?: number | null;
  maxConsecutiveLosses?: number | null;
  longestDrawdownBars?: number | null;
}

export interface Analysis {
  benchmark?: { equity?: (number | null)[]; totalReturnPct?: number | null; maxDrawdownPct?: number | null };
  drawdownPct?: (number | null)[];
  stats?: Stats;
  monthlyReturns?: { year: number; month: number; returnPct: number | null }[];
  yearlyReturns?: { year: number; returnPct: number | null }[];
}

export interface ValidationPart {
  returnPct?: number | null;
  benchmarkReturnPct?: number | null;
  maxDrawdownPct?: number | null;
  trades?: number;
  winRatePct?: number | null;
}

export type Validation = {
  mode?: string;
  holdoutPct?: number;
  splitBar: number;
  splitTime: number;
  candles: number;
  lastTime: number;
  inSample: ValidationPart;
  outOfSample: ValidationPart;
};

export type Effect = "helped" | "hurt" | "none";
export type PartRole = "entry" | "exit" | "entry_and_exit" | "risk_rule";

export interface AblationComponent {
  role: PartRole | string;
  label: string;
  detail?: string | null;
  removal: string;
  effect: Effect | string;
  returnContributionPp: number;
  drawdownContributionPp: number;
  metrics: Metrics;
  sameTrades: boolean;
  tradeDifference: number;
  column?: string;
  nodeId?: string;
  rule?: string;
}

export interface AblationSection {
  whole: Metrics;
  components: AblationComponent[];
  notes?: string[];
  fromTime?: number;
  toTime?: number;
  outOfSampleExcluded?: boolean;
}

export interface WithoutEntriesNear {
  skippedSignals: number;
  effect: Effect | string;
  returnContributionPp: number;
  metrics: Metrics;
  sameTrades: boolean;
  tradeDifference: number;
}

export interface ListedEvent {
  time: number;
  kind: string;
  label: string;
}

export interface EventContext {
  status: "covered" | "not_covered" | "unavailable" | string;
  window?: { beforeMinutes: number; afterMinutes: number };
  coveredFrom?: number;
  coveredTo?: number;
  fromTime?: number;
  toTime?: number;
  events?: number;
  kinds?: { kind?: string; label: string; count: number }[];
  exposed?: { trades: number; netPnl: number; otherTrades: number; otherNetPnl: number };
  withoutEntriesNear?: WithoutEntriesNear;
  list?: ListedEvent[];
  tradesAtEvents?: number[];
  tradeEvents?: number[][];
  source?: string;
  generatedAt?: number;
  snapshotSha256?: string;
}

export interface WorldSeriesUsed {
  id: string;
  title: string;
  unit: string;
  sourceName: string;
  license: string;
  rule?: string | null;
  points: unknown[];
  knownUntil: number;
}

export interface WorldInputs {
  source?: string;
  snapshotSha256: string;
  generatedAt: number;
  series: WorldSeriesUsed[];
}

export interface Finding {
  kind: string;
  role?: string;
  label: string;
  contributionPp: number;
  returnWithoutPct?: number | null;
  tradesWithout: number;
}

export interface RunVerdict {
  stamp: string;
  heldOutStamp?: string;
  minTrades?: number;
  finding?: Finding;
}

export interface TriesSummary {
  market: string;
  variant: number;
  variants: number;
  runs: number;
  bestReturnPct?: number | null;
  since?: number | null;
}

export type SignalsFileFacts = {
  fileName?: string;
  rows?: number;
  rules?: { name: string; side: string }[];
  logic?: string;
  note?: string;
  sha256?: string;
};

/** A backtest, ablation or signals run report with the parts its views read. */
export interface BacktestRun extends RunReport {
  firstTradableBar?: number;
  metrics?: Metrics;
  analysis?: Analysis;
  validation?: Validation;
  ablation?: AblationSection;
  eventContext?: EventContext;
  worldData?: WorldInputs | null;
  verdict?: RunVerdict;
  tries?: TriesSummary;
  trades?: ReportTrade[];
  signalsFile?: SignalsFileFacts;
  appVersion?: string;
  aiCutoff?: string;
}

/** One row of a replay side; the core names the node under "node". */
export interface ReplayRow {
  node: string;
  label: string;
  signal: boolean;
  values: (number | null)[];
}

export interface ReplayReport {
  formatVersion?: number;
  from: number;
  candles: [number, number, number, number, number][];
  entryBar: number;
  exitBar: number;
  exitReason: string;
  entryDecisionBar: number;
  exitDecisionBar: number;
  sides: { side: "entry" | "exit" | string; rows: ReplayRow[] }[];
}

// One strategy backtested on several markets, one after another, and what the comparison view
// reads from the results.
import type { GraphDocument } from "../../shared/graphDocument";
import { formatSigned, isShown } from "../../shared/format";
import type { BacktestSettings, DatasetManifest, DownloadRequest, EngineCommands, RunReport } from "../../api/engineCommands";
import { downloadRequestCheck, matchingDataset } from "../downloadRequest";
import type { StoredComparison } from "../engineState";

export type ComparisonRowState = "waiting" | "downloading" | "running" | "done" | "error";

export interface ComparisonRow {
  symbol: string;
  state: ComparisonRowState;
  run?: RunReport;
  error?: string;
}

export interface Comparison {
  rows: ComparisonRow[];
  /** The shared market settings; the symbol is empty. */
  request: DownloadRequest;
  heldOut: boolean;
  running: boolean;
}

/** Row colours by position, repeating after six. */
export const rowColours = ["#2dd4bf", "#60a5fa", "#f59e0b", "#f472b6", "#a78bfa", "#94a3b8"] as const;
export const rowColour = (index: number): string => rowColours[index % rowColours.length];

/** Whether the settings keep a share or a date of the candles out of the figures. */
export const holdsOut = (settings: BacktestSettings): boolean => (settings.holdoutPct ?? 0) > 0 || settings.holdoutFrom !== undefined;

/** The comparison as the engine state keeps it: run ids of done rows, errors of failed ones. */
export function storedComparison(c: Comparison): StoredComparison {
  return {
    request: c.request,
    heldOut: c.heldOut,
    rows: c.rows.map((r) => {
      const row: StoredComparison["rows"][number] = { symbol: r.symbol };
      if (r.state === "done" && r.run) row.runId = r.run.runId;
      if (r.state === "error" && r.error !== undefined) row.error = r.error;
      return row;
    }),
  };
}

export interface ComparisonInput {
  environmentId: string;
  pairs: readonly string[];
  graph: GraphDocument;
  settings: BacktestSettings;
  market: { interval: string; from: string; to: string };
  /** The last day that may be downloaded. */
  latest: string;
  /** The datasets known when the comparison starts. */
  datasets: readonly DatasetManifest[];
}

export interface ComparisonHost {
  /** False once a later comparison started or the view went away: nothing more is shown or run. */
  current(): boolean;
  show(comparison: Comparison): void;
  /** A dataset the comparison downloaded. */
  addDataset(manifest: DatasetManifest): void;
  /** The comparison ended while still current. */
  done(): void;
}

const failureText = (reason: unknown): string => (reason instanceof Error ? reason.message : String(reason));

/** Backtests the frozen graph and settings on each pair in turn, downloading missing markets first. */
export async function runComparison(
  input: ComparisonInput,
  host: ComparisonHost,
  commands: Pick<EngineCommands, "downloadBinance" | "backtest">,
): Promise<void> {
  const graph = structuredClone(input.graph);
  const settings = structuredClone(input.settings);
  const { interval, from, to } = input.market;
  const known = [...input.datasets];
  let comparison: Comparison = {
    rows: input.pairs.map((symbol) => ({ symbol, state: "waiting" })),
    request: { symbol: "", interval, from, to },
    heldOut: holdsOut(settings),
    running: true,
  };
  const setRow = (index: number, row: Partial<ComparisonRow>) => {
    const rows = comparison.rows.map((r, i) => (i === index ? { ...r, ...row } : r));
    comparison = { ...comparison, rows };
    if (host.current()) host.show(comparison);
  };
  host.show(comparison);

  for (let i = 0; i < comparison.rows.length; i++) {
    if (!host.current()) return;
    const request = { symbol: comparison.rows[i].symbol, interval, from, to };
    const problem = downloadRequestCheck(request, input.latest);
    if (problem !== null) {
      setRow(i, { state: "error", error: problem });
      continue;
    }
    try {
      let dataset = matchingDataset(known, request);
      if (!dataset) {
        setRow(i, { state: "downloading" });
        dataset = await commands.downloadBinance(request);
        known.push(dataset);
        if (!host.current()) return;
        host.addDataset(dataset);
      }
      setRow(i, { state: "running" });
      const run = await commands.backtest(graph, dataset.id, settings, input.environmentId);
      setRow(i, { state: "done", run });
    } catch (reason) {
      setRow(i, { state: "error", error: failureText(reason) });
    }
  }
  if (!host.current()) return;
  comparison = { ...comparison, running: false };
  host.show(comparison);
  host.done();
}

interface RowFigures {
  totalReturnPct?: number | null;
  maxDrawdownPct?: number | null;
  trades?: number;
  winRatePct?: number | null;
  lowSample?: boolean;
  benchmarkPct?: number | null;
  excessPct?: number | null;
}

type Loose = Record<string, unknown> | undefined;
const num = (v: unknown): number | null => (typeof v === "number" ? v : null);

/** The figures of a row's report that the table shows. */
export function rowFigures(run: RunReport): RowFigures {
  const metrics = run.metrics as Loose;
  const analysis = run.analysis as { benchmark?: Loose; stats?: Loose } | undefined;
  return {
    totalReturnPct: num(metrics?.totalReturnPct),
    maxDrawdownPct: num(metrics?.maxDrawdownPct),
    trades: typeof metrics?.trades === "number" ? metrics.trades : undefined,
    winRatePct: num(metrics?.winRatePct),
    lowSample: metrics?.lowSample === true,
    benchmarkPct: num(analysis?.benchmark?.totalReturnPct),
    excessPct: num(analysis?.stats?.excessReturnPct),
  };
}

export interface TradesMark {
  text: string;
  title: string;
}

/**
 * The mark beside a row's trade count: a run that never traded kept its capital in cash, which is
 * why it can count against buy and hold; a small sample is "few".
 */
export function tradesMark(f: Pick<RowFigures, "trades" | "lowSample">): TradesMark | null {
  if (f.trades === 0) {
    return { text: " no trades", title: "The strategy never entered, so its capital stayed in cash at 0.00%. That counts as beating buy and hold when buy and hold lost." };
  }
  return f.lowSample ? { text: " few", title: "Few trades: this result is easily explained by chance" } : null;
}

/** Rows with a run, and those that did at least as well as buying and holding. */
export function beatCount(rows: readonly ComparisonRow[]): { beat: number; of: number } {
  const runs = rows.filter((r) => r.run);
  const beat = runs.filter((r) => {
    const excess = rowFigures(r.run!).excessPct;
    return isShown(excess) && excess >= 0;
  }).length;
  return { beat, of: runs.length };
}

/** "+1.50%", "−0.25%", "—"; two decimals, no grouping. */
export const signedPct = (v: number | null | undefined): string => formatSigned(v, { digits: 2, suffix: "%", grouping: false });
export const signedPp = (v: number | null | undefined): string => formatSigned(v, { digits: 2, suffix: " pp", grouping: false });
export const signClass = (v: number | null | undefined): string => (!isShown(v) || v === 0 ? "" : v > 0 ? "is-gain" : "is-loss");

// run_backtest and run_ablation: the environment's graph through the AI run command, and the answer
// the AI client reads, which leaves out what the owner keeps for a blind evaluation.
import type { BacktestSettings, DatasetManifest } from "../api/engineCommands";
import type { BacktestRun, Metrics, ReportTrade } from "../engine/runReport";
import type { AiHost, RunMode } from "./aiHost";
import { CANCELLED, requireAlive } from "./liveness";
import { optionalNumber, requiredText, ToolError, type ToolArgs } from "./toolArguments";
import { openTarget } from "./toolTargets";
import { isoTime } from "./toolViews";

const DEFAULT_SETTINGS = { initialCapital: 10000, feePct: 0.1, slippagePct: 0.05 };
const TRADES_SHOWN = 20;
const MANY_VARIANTS = 3;

/** The dataset whose id is the text, or whose file name is the text in any case. */
function chooseDataset(datasets: DatasetManifest[], text: string): DatasetManifest {
  const wanted = text.toLowerCase();
  const found = datasets.filter((d) => d.id === text || d.fileName.toLowerCase() === wanted);
  if (found.length > 1) throw new ToolError(`Several datasets are named "${text}". Use the id.`);
  if (found.length === 0) throw new ToolError(`Unknown dataset "${text}". Call list_datasets.`);
  return found[0];
}

export async function runStrategy(host: AiHost, args: ToolArgs, mode: RunMode) {
  const environment = requiredText(args, "environment");
  const datasetText = requiredText(args, "dataset");
  const holdout = optionalNumber(args, "holdout_pct") ?? 0;
  const initialCapital = optionalNumber(args, "initial_capital") ?? DEFAULT_SETTINGS.initialCapital;
  const feePct = optionalNumber(args, "fee_pct") ?? DEFAULT_SETTINGS.feePct;
  const slippagePct = optionalNumber(args, "slippage_pct") ?? DEFAULT_SETTINGS.slippagePct;
  const { item, graph } = await openTarget(host, environment, true);
  const dataset = chooseDataset(await host.datasets(), datasetText);
  if (holdout !== 0 && (holdout < 10 || holdout > 50)) throw new ToolError("holdout_pct must be 0 or between 10 and 50.");
  const settings: BacktestSettings = { initialCapital, feePct, slippagePct, ...(holdout !== 0 ? { holdoutPct: holdout } : {}) };
  requireAlive(CANCELLED);
  const report = (await host.backtest(item.id, graph, dataset.id, settings, mode)) as BacktestRun;
  return runAnswer(report, dataset, mode);
}

const outcome = (m: Metrics | undefined) => ({ totalReturnPct: m?.totalReturnPct, maxDrawdownPct: m?.maxDrawdownPct, trades: m?.trades });

function warnings({ metrics, tries }: BacktestRun): string[] {
  const out: string[] = [];
  if (metrics?.lowSample === true) out.push("Fewer than 30 trades: the result is easily explained by chance.");
  if (tries && tries.variants >= MANY_VARIANTS) {
    out.push(
      `This is variant ${tries.variant} of ${tries.variants} tried in this strategy on this market. ` +
        "A result picked from many tries looks better than it is. Check it with holdout_pct before trusting it.",
    );
  }
  const rejected = metrics?.rejectedEntries ?? 0;
  if (rejected > 0) {
    out.push(`${rejected} entries were rejected because a stop or target level was unknown or on the wrong side of the open.`);
  }
  return out;
}

function ablationAnswer(a: NonNullable<BacktestRun["ablation"]>) {
  return {
    sameCandles: { from: isoTime(a.fromTime!), to: isoTime(a.toTime!), inSampleOnly: a.outOfSampleExcluded },
    whole: outcome(a.whole),
    components: a.components.map((c) => ({
      part: c.label,
      role: c.role,
      node: c.nodeId,
      rule: c.rule,
      removal: c.removal,
      effect: c.effect,
      returnContributionPp: c.returnContributionPp,
      drawdownContributionPp: c.drawdownContributionPp,
      without: outcome(c.metrics),
      sameTrades: c.sameTrades,
    })),
    notes: a.notes,
    reading:
      "returnContributionPp is the whole strategy return minus the return without that part. " +
      "Positive means the part added return on this data.",
  };
}

function tradesAnswer(trades: ReportTrade[] = []) {
  const shown = trades.slice(0, TRADES_SHOWN).map((t) => ({
    entry: isoTime(t.entryTime!),
    entryPrice: t.entryPrice,
    exit: isoTime(t.exitTime!),
    exitPrice: t.exitPrice,
    reason: t.exitReason,
    returnPct: t.returnPct,
  }));
  return { trades: shown, tradesShown: shown.length };
}

/** What the AI client learns of a finished run: never the held-out candles' results. */
export function runAnswer(report: BacktestRun, dataset: DatasetManifest, mode: RunMode) {
  const { analysis, validation, tries } = report;
  const benchmark = analysis?.benchmark;
  return {
    runId: report.runId,
    dataset: { id: dataset.id, fileName: dataset.fileName, symbol: dataset.spec.symbol, candles: dataset.rows },
    settings: report.settings,
    currency: report.currency,
    firstTradableCandle: (report.firstTradableBar ?? 0) + 1,
    candlesInMetrics: report.timestamps?.length ?? dataset.rows,
    metrics: report.metrics,
    buyAndHold: benchmark
      ? {
          totalReturnPct: benchmark.totalReturnPct,
          maxDrawdownPct: benchmark.maxDrawdownPct,
          strategyMinusBuyAndHoldPp: analysis?.stats?.excessReturnPct ?? null,
        }
      : null,
    dataCutoff: report.aiCutoff
      ? {
          date: report.aiCutoff,
          note: `Only candles that closed before ${report.aiCutoff} 00:00 UTC were used. The owner keeps the rest for a blind evaluation.`,
        }
      : null,
    ...(validation && {
      heldOut: {
        sharePct: validation.holdoutPct,
        candles: validation.candles - validation.splitBar,
        from: isoTime(validation.splitTime),
        note: "The metrics above cover only the candles before this split. Results on the held-out candles are not available to AI tools.",
      },
    }),
    ...(tries && {
      tries: { variant: tries.variant, variants: tries.variants, runs: tries.runs, bestReturnPct: tries.bestReturnPct },
    }),
    warnings: warnings(report),
    note: "Historical simulation on recorded data, not a forecast.",
    ...(mode === "ablation" && report.ablation ? { ablation: ablationAnswer(report.ablation) } : tradesAnswer(report.trades)),
  };
}

// The figures of the run report view as data: key figure tiles, the monthly heatmap, the return
// histogram, the exit reasons, the statistics groups and the trades filter. No React here.
import { barsDurationText, exitReasonLabel, profitFactorText } from "../runFormat";
import type { BacktestRun, ReportTrade } from "../runReport";
import { count, isShown, largestAbs, percent, plusSigned, ratio, toneOf, twoDecimal, type Tone } from "../results/resultFormat";
import { excessOf } from "./verdict";

const DAY_MS = 86_400_000;

export interface Tile {
  label: string;
  value: string;
  tone: Tone;
  note: string;
}

const intervalOf = (report: BacktestRun): number => report.dataset?.spec?.intervalSeconds ?? 0;

/** "-1.23%" for a drawdown above zero, else "0.00%". */
export const drawdownText = (v: number | null | undefined): string => (isShown(v) && v > 0 ? `-${twoDecimal(v)}%` : "0.00%");

/** A drawdown reads as a loss only when there was one. */
const drawdownTone = (v: number | null | undefined): Tone => (isShown(v) && v > 0 ? "loss" : "");

/** A money amount with "+" at zero or above, two decimals and the currency. */
export const moneyText = (v: number | null | undefined, currency: string): string =>
  isShown(v) ? `${v >= 0 ? "+" : ""}${twoDecimal(v)} ${currency}` : `— ${currency}`;

/** Days of tradable data behind the annualised figures. */
export function tradableDays(report: BacktestRun): number {
  const times = report.timestamps ?? [];
  if (times.length === 0) return 0;
  const last = times.length - 1;
  const first = Math.min(Math.max(0, report.firstTradableBar ?? 0), last);
  return Math.round((times[last] - times[first]) / DAY_MS + intervalOf(report) / 86_400);
}

function profitFactorTone(report: BacktestRun): Tone {
  const pf = report.metrics?.profitFactor;
  if (pf?.kind !== "value" || !isShown(pf.value)) return "";
  return pf.value >= 1 ? "gain" : "loss";
}

/** The eight tiles of the key figures. */
export function kpiTiles(report: BacktestRun): Tile[] {
  const m = report.metrics ?? {};
  const stats = report.analysis?.stats;
  const benchmark = report.analysis?.benchmark;
  const currency = report.currency ?? "";
  const excess = excessOf(report);
  const avgBars = stats?.avgBarsHeld;
  return [
    {
      label: "Total return",
      value: plusSigned(m.totalReturnPct),
      tone: toneOf(m.totalReturnPct),
      note: stats ? moneyText(stats.netProfit, currency) : currency,
    },
    {
      label: "Buy and hold",
      value: plusSigned(benchmark?.totalReturnPct),
      tone: toneOf(benchmark?.totalReturnPct),
      note: excess === null ? "Not available" : `${plusSigned(excess, " pp")} for the strategy`,
    },
    {
      label: "CAGR",
      value: plusSigned(stats?.cagrPct),
      tone: toneOf(stats?.cagrPct),
      note: isShown(stats?.cagrPct) ? `Annualized from ${count(tradableDays(report))} days` : "Needs 30+ days of data",
    },
    {
      label: "Max drawdown",
      value: drawdownText(m.maxDrawdownPct),
      tone: drawdownTone(m.maxDrawdownPct),
      note: benchmark ? `Buy and hold ${drawdownText(benchmark.maxDrawdownPct)}` : "From an equity peak",
    },
    {
      label: "Sharpe",
      value: ratio(stats?.sharpe),
      tone: "",
      note: stats ? `Sortino ${ratio(stats.sortino)} \u00b7 Calmar ${ratio(stats.calmar)}` : "",
    },
    {
      label: "Profit factor",
      value: profitFactorText(m.profitFactor),
      tone: profitFactorTone(report),
      note: stats ? `Payoff ${ratio(stats.payoffRatio)}` : "",
    },
    {
      label: "Win rate",
      value: percent(m.winRatePct),
      tone: "",
      note: `${count(m.trades ?? 0)} trades \u00b7 expectancy ${plusSigned(m.expectancyPct)}`,
    },
    {
      label: "Time in market",
      value: percent(m.exposurePct),
      tone: "",
      note: isShown(avgBars) && avgBars !== 0 ? `Avg hold ${barsDurationText(avgBars, intervalOf(report))}` : "",
    },
  ];
}

export const MONTH_NAMES = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"];

export type Mark = "up" | "down" | "flat";

export interface HeatCell {
  text: string;
  tooltip: string;
  intensity: number;
  mark: Mark;
}

export interface HeatRow {
  year: number;
  months: (HeatCell | null)[];
  yearText: string;
  yearMark: Mark;
}

/** One row per year, in the order the years first occur, with twelve months and the year's return. */
export function heatmapRows(report: BacktestRun): HeatRow[] {
  const monthly = report.analysis?.monthlyReturns ?? [];
  const scale = largestAbs(monthly.map((m) => m.returnPct), 1);
  const rows = new Map<number, HeatRow>();
  for (const m of monthly) {
    let row = rows.get(m.year);
    if (!row) {
      const yearly = report.analysis?.yearlyReturns?.find((y) => y.year === m.year)?.returnPct;
      row = {
        year: m.year,
        months: Array(12).fill(null),
        yearText: plusSigned(yearly),
        yearMark: isShown(yearly) && yearly < 0 ? "down" : "up",
      };
      rows.set(m.year, row);
    }
    if (m.month < 1 || m.month > 12 || !isShown(m.returnPct)) continue;
    const v = m.returnPct;
    row.months[m.month - 1] = {
      text: plusSigned(v, ""),
      tooltip: plusSigned(v),
      intensity: Math.min(1, Math.abs(v) / scale),
      mark: v > 0 ? "up" : v < 0 ? "down" : "flat",
    };
  }
  return [...rows.values()];
}

const BIN_WIDTHS = [0.25, 0.5, 1, 2, 2.5, 5, 10, 20, 25, 50, 100];

export interface HistogramBin {
  from: number;
  to: number;
  wins: number;
  losses: number;
}

export interface Histogram {
  start: number;
  width: number;
  bins: HistogramBin[];
  /** Where 0% lies along the axis, in percent, when it lies well inside it; else null. */
  zeroAt: number | null;
}

/** Trades binned by their return; a win is a trade whose net P&L is 0 or more. */
export function returnHistogram(trades: readonly ReportTrade[]): Histogram | null {
  const returns = trades.map((t) => t.returnPct).filter(isShown);
  if (returns.length === 0) return null;
  const lo = returns.reduce((a, b) => Math.min(a, b));
  const hi = returns.reduce((a, b) => Math.max(a, b));
  const raw = (hi - lo) / 12 || 1;
  const width = BIN_WIDTHS.find((w) => w >= raw) ?? raw;
  const start = Math.floor(lo / width) * width;
  const n = Math.max(1, Math.ceil((hi - start) / width + 1e-9));
  const bins: HistogramBin[] = Array.from({ length: n }, (_, i) => ({
    from: start + i * width,
    to: start + (i + 1) * width,
    wins: 0,
    losses: 0,
  }));
  for (const t of trades) {
    if (!isShown(t.returnPct)) continue;
    const bin = bins[Math.max(0, Math.min(n - 1, Math.floor((t.returnPct - start) / width)))];
    if ((t.netPnl ?? 0) >= 0) bin.wins += 1;
    else bin.losses += 1;
  }
  const zero = Math.max(0, Math.min(100, (-start / (n * width)) * 100));
  return { start, width, bins, zeroAt: zero > 8 && zero < 92 ? zero : null };
}

export interface ExitGroup {
  reason: string;
  label: string;
  count: number;
  sharePct: number;
  meanReturnPct: number | null;
}

/** Trades grouped by how they ended, largest group first (equal sizes in order of first occurrence). */
export function exitReasonGroups(trades: readonly ReportTrade[]): ExitGroup[] {
  const groups = new Map<string, { count: number; sum: number; known: number; first: number }>();
  trades.forEach((t, i) => {
    const g = groups.get(t.exitReason) ?? { count: 0, sum: 0, known: 0, first: i };
    g.count += 1;
    if (isShown(t.returnPct)) {
      g.sum += t.returnPct;
      g.known += 1;
    }
    groups.set(t.exitReason, g);
  });
  return [...groups.entries()]
    .sort(([, a], [, b]) => b.count - a.count || a.first - b.first)
    .map(([reason, g]) => ({
      reason,
      label: exitReasonLabel(reason),
      count: g.count,
      sharePct: (g.count / trades.length) * 100,
      meanReturnPct: g.known > 0 ? g.sum / g.known : null,
    }));
}

export interface StatRow {
  label: string;
  value: string;
  tone: Tone;
}

export interface StatGroup {
  title: string;
  rows: StatRow[];
}

/** The three groups of the statistics card. */
export function statisticsGroups(report: BacktestRun): StatGroup[] {
  const m = report.metrics ?? {};
  const s = report.analysis?.stats ?? {};
  const benchmark = report.analysis?.benchmark;
  const currency = report.currency ?? "";
  const interval = intervalOf(report);
  const excess = excessOf(report);
  const signedRow = (label: string, v: number | null | undefined, suffix = "%"): StatRow => ({
    label,
    value: plusSigned(v, suffix),
    tone: toneOf(v),
  });
  const plain = (label: string, value: string, tone: Tone = ""): StatRow => ({ label, value, tone });
  const duration = (bars: number | null | undefined) => (isShown(bars) && bars !== 0 ? barsDurationText(bars, interval) : "—");
  return [
    {
      title: "Returns",
      rows: [
        plain("Net profit", moneyText(s.netProfit, currency), toneOf(s.netProfit)),
        signedRow("Total return", m.totalReturnPct),
        signedRow("CAGR", s.cagrPct),
        signedRow("Buy and hold", benchmark?.totalReturnPct),
        signedRow("Excess over buy and hold", excess, " pp"),
        plain("Fees paid", isShown(s.totalFees) ? `${twoDecimal(s.totalFees)} ${currency}` : "—"),
      ],
    },
    {
      title: "Risk",
      rows: [
        plain("Max drawdown", drawdownText(m.maxDrawdownPct), drawdownTone(m.maxDrawdownPct)),
        plain("Buy and hold max drawdown", benchmark ? drawdownText(benchmark.maxDrawdownPct) : "—", drawdownTone(benchmark?.maxDrawdownPct)),
        plain("Longest drawdown", duration(s.longestDrawdownBars)),
        plain("Volatility (annual)", percent(s.volatilityPct)),
        plain("Sharpe", ratio(s.sharpe)),
        plain("Sortino", ratio(s.sortino)),
        plain("Calmar", ratio(s.calmar)),
      ],
    },
    {
      title: "Trades",
      rows: [
        plain("Trades", count(m.trades ?? 0)),
        plain("Win rate", percent(m.winRatePct)),
        plain("Profit factor", profitFactorText(m.profitFactor)),
        plain("Payoff ratio", ratio(s.payoffRatio)),
        signedRow("Expectancy per trade", m.expectancyPct),
        plain("Average win", plusSigned(s.avgWinPct), isShown(s.avgWinPct) ? "gain" : ""),
        plain("Average loss", plusSigned(s.avgLossPct), isShown(s.avgLossPct) ? "loss" : ""),
        signedRow("Best trade", s.bestTradePct),
        signedRow("Worst trade", s.worstTradePct),
        plain("Average holding", duration(s.avgBarsHeld)),
        plain("Longest winning streak", count(s.maxConsecutiveWins)),
        plain("Longest losing streak", count(s.maxConsecutiveLosses)),
        plain("Time in market", percent(m.exposurePct)),
        plain("Rejected entries", count(m.rejectedEntries)),
      ],
    },
  ];
}

export type TradeFilter = "all" | "winners" | "losers";
export const TRADES_SHOWN = 200;

export interface NumberedTrade {
  number: number;
  index: number;
  trade: ReportTrade;
}

/** The trades under a filter, each with its position in the report, and the notice of a cut list. */
export function filteredTrades(trades: readonly ReportTrade[], filter: TradeFilter): { shown: NumberedTrade[]; notice: string | null } {
  const all = trades.map((trade, index) => ({ number: index + 1, index, trade }));
  const kept =
    filter === "winners"
      ? all.filter((t) => (t.trade.netPnl ?? 0) > 0)
      : filter === "losers"
        ? all.filter((t) => (t.trade.netPnl ?? 0) < 0)
        : all;
  const notice =
    kept.length > TRADES_SHOWN
      ? `Showing the first ${count(TRADES_SHOWN)} of ${count(kept.length)} trades. The saved report contains all of them.`
      : null;
  return { shown: kept.slice(0, TRADES_SHOWN), notice };
}

/** The length of a trade's return bar in px: 40 px for the largest absolute return (at least 1). */
export function returnBarScale(trades: readonly ReportTrade[]): number {
  return largestAbs(trades.map((t) => t.returnPct), 1);
}

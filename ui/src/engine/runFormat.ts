// Texts of the Engine's result views: profit factor, durations, exit reasons, the held-out label.
import type { ExitReason, ProfitFactor, RunReport } from "../api/engineCommands";

export const MISSING = "—";

const grouped = new Intl.NumberFormat("en-US");
const twoDecimals = new Intl.NumberFormat("en-US", { maximumFractionDigits: 2 });

/** A number in en-US digits with grouping commas; "—" when it is not finite. */
export const groupedNumber = (n: number): string => (Number.isFinite(n) ? grouped.format(n) : MISSING);

export function profitFactorText(pf: ProfitFactor | null | undefined): string {
  switch (pf?.kind) {
    case "value":
      return typeof pf.value === "number" && Number.isFinite(pf.value) ? twoDecimals.format(pf.value) : MISSING;
    case "no_losses":
      return "No losing trades";
    case "no_result":
      return "No net result";
    case "no_trades":
      return "No trades";
    default:
      return MISSING;
  }
}

/** How long a number of bars lasts at an interval, as "1d 1h 5m" with zero parts left out. */
export function barsDurationText(bars: number, intervalSeconds: number): string {
  const m = Math.round((bars * intervalSeconds) / 60);
  if (!Number.isFinite(m)) return MISSING;
  const parts: [number, string][] = [
    [Math.floor(m / 1440), "d"],
    [Math.floor((m % 1440) / 60), "h"],
    [m % 60, "m"],
  ];
  const text = parts.filter(([n]) => n !== 0).map(([n, unit]) => `${n}${unit}`);
  return text.length === 0 ? "0m" : text.join(" ");
}

const exitLabels: Record<ExitReason, string> = {
  signal: "Exit condition",
  stop_loss: "Stop loss",
  trailing_stop: "Trailing stop",
  take_profit: "Take profit",
  time: "Time exit",
  end_of_data: "End of data",
};

/** The label of an exit reason; an unknown reason is shown as it is. */
export function exitReasonLabel(reason: string): string {
  return Object.hasOwn(exitLabels, reason) ? exitLabels[reason as ExitReason] : reason;
}

/** What a run held out: "" without a validation, "From AI cutoff" for a date, else "Last {p}%". */
export function holdoutLabel(run: RunReport): string {
  const validation = run.validation;
  if (!validation) return "";
  if (validation.mode === "date") return "From AI cutoff";
  const chosen = run.settings?.holdoutPct;
  const pct = typeof chosen === "number" && chosen !== 0 ? chosen : Math.round(validation.holdoutPct ?? NaN);
  return `Last ${Number.isFinite(pct) ? pct : MISSING}%`;
}

/** An index limited to 0 .. length − 1 (0 for an empty list or an index that is no finite number). */
export function clampIndex(index: number, length: number): number {
  if (!Number.isFinite(index)) return 0;
  return Math.max(0, Math.min(Math.max(0, length - 1), Math.floor(index)));
}

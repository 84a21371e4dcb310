// Names in an exported report: the file name of a run and the display name of a node kind.
import { intervalName } from "../runLimits";
import type { BacktestRun } from "../runReport";
import { isoDate } from "../results/resultFormat";

const CAPITAL_WORDS = new Set(["rsi", "sma", "and", "or", "not"]);

/** `official.rsi@1` → "RSI", `strategy.long_entry@1` → "Long entry". */
export function kindDisplayName(kind: string): string {
  const words = kind
    .replace(/^[a-z][a-z0-9_]*\./, "")
    .replace(/@\d+$/, "")
    .replace(/_/g, " ")
    .split(" ")
    .map((w) => (CAPITAL_WORDS.has(w) ? w.toUpperCase() : w))
    .join(" ");
  return words.charAt(0).toUpperCase() + words.slice(1);
}

/** "VELMAR BTCUSDT 1h 2024-01-01 to 2024-03-31 ablation 1a2b3c4d"; the core cleans it and adds the extension. */
export function reportFileName(report: BacktestRun): string {
  const times = report.timestamps ?? [];
  const symbol = report.dataset?.spec?.symbol ?? "";
  const interval = intervalName(report.dataset?.spec?.intervalSeconds ?? 0);
  const span = times.length > 0 ? `${isoDate(times[0])} to ${isoDate(times[times.length - 1])}` : "";
  const name = `VELMAR ${symbol} ${interval} ${span}${report.ablation ? " ablation" : ""} ${report.runId.slice(0, 8)}`;
  return name.replace(/\s+/g, " ").trim();
}

// The Engine's fixed numbers: run defaults, limits and the interval table of datasets and runs.

export const csvImportLimit = 20 * 1024 * 1024;
export const signalsFileLimit = 20 * 1024 * 1024;
export const longEntryKind = "strategy.long_entry@1";
export const maxDatasetCandles = 100_000;

export const defaultEventWindow = { beforeMinutes: 60, afterMinutes: 240 } as const;
export const defaultCosts = { initialCapital: 10000, feePct: 0.1, slippagePct: 0.05 } as const;

/** Held-out share choices in percent; 0 is off. */
export const holdoutChoices = [0, 20, 30, 40] as const;

export interface RunInterval {
  name: string;
  seconds: number;
}

export const runIntervals: readonly RunInterval[] = [
  { name: "1m", seconds: 60 },
  { name: "5m", seconds: 300 },
  { name: "15m", seconds: 900 },
  { name: "30m", seconds: 1800 },
  { name: "1h", seconds: 3600 },
  { name: "4h", seconds: 14400 },
  { name: "1d", seconds: 86400 },
];

const byName = new Map(runIntervals.map((i) => [i.name, i.seconds]));

/** Whether the value is the name of an interval of the table. */
export const isRunInterval = (name: unknown): name is string => typeof name === "string" && byName.has(name);

/** Seconds of an interval of the table; NaN for another name. */
export const secondsOf = (name: string): number => byName.get(name) ?? NaN;

/** The table's name for a number of seconds, else the number followed by "s". */
export function intervalName(seconds: number): string {
  return runIntervals.find((i) => i.seconds === seconds)?.name ?? `${seconds}s`;
}

/** Whole days of candles a dataset may hold at the interval; 0 for a name outside the table. */
export function maxDatasetDays(name: string): number {
  const seconds = byName.get(name);
  return seconds === undefined ? 0 : Math.floor((maxDatasetCandles * seconds) / 86_400);
}

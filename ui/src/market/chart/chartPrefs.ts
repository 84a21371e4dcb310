// Small per-chart preferences kept in browser storage: one JSON object per store, from a chart key
// (pair:BTCUSDT, chart:ID, all) to a value. A value equal to the default is never stored, and every
// read goes back to storage, so charts with the same key see each other's changes.
import { readJson, writeJson } from "../../shell/storage";

/** How a candle chart is drawn, in menu order. */
export const chartTypes = [
  { id: "candles", label: "Candles" },
  { id: "hollow", label: "Hollow candles" },
  { id: "bars", label: "OHLC bars" },
  { id: "line", label: "Line" },
  { id: "area", label: "Area" },
  { id: "heikin", label: "Heikin Ashi" },
] as const;

export type ChartType = (typeof chartTypes)[number]["id"];

export interface ChartPrefStore<T> {
  get(chartKey: string | null | undefined): T;
  set(chartKey: string | null | undefined, value: unknown): void;
}

/** The stored object (without a prototype, so any chart key is a plain entry); anything but a JSON object reads as no entries. */
export function readPrefObject(storageKey: string): Record<string, unknown> {
  const value = readJson(storageKey);
  const entries: Record<string, unknown> = Object.create(null);
  return typeof value === "object" && value !== null && !Array.isArray(value) ? Object.assign(entries, value) : entries;
}

/** A store under one storage key; `clean` turns a stored or given value into a valid one or null. */
export function chartPrefStore<T>(storageKey: string, clean: (value: unknown) => T | null, fallback: T): ChartPrefStore<T> {
  const defaultText = JSON.stringify(fallback);
  return {
    get(chartKey) {
      if (!chartKey) return fallback;
      const entries = readPrefObject(storageKey);
      return chartKey in entries ? (clean(entries[chartKey]) ?? fallback) : fallback;
    },
    set(chartKey, value) {
      if (!chartKey) return;
      const entries = readPrefObject(storageKey);
      const cleaned = clean(value);
      if (cleaned === null || JSON.stringify(cleaned) === defaultText) delete entries[chartKey];
      else entries[chartKey] = cleaned;
      writeJson(storageKey, entries);
    },
  };
}

const chartTypeIds: ReadonlySet<unknown> = new Set(chartTypes.map((t) => t.id));

/** The chart type of each pair, keyed pair:SYMBOL. */
export const chartTypeStore = chartPrefStore<ChartType>(
  "velmar.market.chart.type.v1",
  (v) => (chartTypeIds.has(v) ? (v as ChartType) : null),
  "candles",
);

/** Whether charts show calendar events, under the one key "all". */
export const chartEventsStore = chartPrefStore<boolean>(
  "velmar.market.chart.events.v1",
  (v) => (typeof v === "boolean" ? v : null),
  false,
);

export const maxComparedPairs = 3;

const symbolPattern = /^[A-Z0-9]{5,20}$/;

/** Pair symbols of 5 to 20 characters A-Z and 0-9, duplicates dropped, at most three. */
export function cleanComparedPairs(value: unknown): string[] | null {
  if (!Array.isArray(value)) return null;
  const kept: string[] = [];
  for (const item of value) {
    if (typeof item !== "string" || !symbolPattern.test(item) || kept.includes(item)) continue;
    kept.push(item);
    if (kept.length === maxComparedPairs) break;
  }
  return kept;
}

/** The pairs compared on each chart, keyed by its indicator key chart:ID. */
export const compareStore = chartPrefStore<string[]>("velmar.market.chart.compare.v1", cleanComparedPairs, []);

// The page's World data model: the loader with the page-wide kept copy of the `world_data`
// answer, the staleness rule, the topics, the date, value and change texts, the chart series of a
// World series and the split of the calendar into events ahead and past.
//
//   const data = await worldDataLoader.load(false);   // kept for every World data view
//   if (isStale(data, Date.now())) await worldDataLoader.load(true);
import { formatCompactNumber, formatNumber, isShown, MISSING, signMark, utcMinute } from "../shared/format";
import { invoke } from "../shell/ipc";
import { calendarTopic } from "../market/catalog/blockCatalog";
import type { ChartSeries } from "../market/chart/seriesChartGeometry";
import { allTopic, type WorldData, type WorldEvent, type WorldFrequency, type WorldSeries } from "./worldData";

export interface WorldDataLoader {
  /** The last successful answer, or null before the first. */
  kept(): WorldData | null;
  /** Calls `world_data`; a success replaces the kept copy, a failure rejects with its text and keeps it. */
  load(refresh?: boolean): Promise<WorldData>;
}

export function createWorldDataLoader(call: (refresh: boolean) => Promise<WorldData> = (refresh) => invoke<WorldData>("world_data", { refresh })): WorldDataLoader {
  let kept: WorldData | null = null;
  return {
    kept: () => kept,
    async load(refresh = false) {
      const answer = await call(refresh);
      kept = answer;
      return answer;
    },
  };
}

/** The page's one loader: every World data view and the charts' calendar events share its copy. */
export const worldDataLoader = createWorldDataLoader();

/** An hour after the core last confirmed the snapshot. */
export const staleAfterMs = 3_600_000;

export const isStale = (data: Pick<WorldData, "fetchedAt">, now: number): boolean => now - data.fetchedAt >= staleAfterMs;

/** "All", the series' topics in code-unit order, then "Calendar" when there are events. */
export function worldTopics(data: Pick<WorldData, "series" | "events">): string[] {
  const topics = [...new Set(data.series.map((s) => s.topic))].sort();
  const all = new Set([allTopic, ...topics]);
  if (data.events.length > 0) all.add(calendarTopic);
  return [...all];
}

/** The ISO date of a point: the year for annual series, the month for monthly ones, else the day. */
export function worldDateText(time: number, frequency: WorldFrequency | string): string {
  const day = utcMinute(time).slice(0, 10);
  if (day === MISSING) return MISSING;
  if (frequency === "annual") return day.slice(0, 4);
  if (frequency === "monthly") return day.slice(0, 7);
  return day;
}

// Most fraction digits by size: 2 from 100, 3 from 1, else 4.
const valueDigits = (size: number): number => (size >= 100 ? 2 : size >= 1 ? 3 : 4);

/** 1.23M from a million on, else grouped digits without trailing zeros: 12,345.68; 4.5; 0.0001. */
export function formatWorldValue(value: number | null | undefined): string {
  if (!isShown(value)) return MISSING;
  const size = Math.abs(value);
  if (size >= 1_000_000) return formatCompactNumber(value, 2);
  return formatNumber(value, { maxDigits: valueDigits(size) });
}

/** "+", the minus sign or nothing, the value text of the size, and " pts" for a percentage series. */
export function formatWorldChange(change: number | null | undefined, inPoints: boolean): string {
  if (!isShown(change)) return MISSING;
  return `${signMark(change)}${formatWorldValue(Math.abs(change))}${inPoints ? " pts" : ""}`;
}

/** The chart series of a World series, in the shape the series chart draws. */
export interface WorldChartSeries extends ChartSeries {
  unit: { kind: string };
  alignment: {
    market: { symbol: string; venue: string; currency: string; timezone: string; session: string };
    timestamps: number[];
  };
  values: number[];
  warmup: number;
}

export function worldSeriesToChartSeries(series: WorldSeries): WorldChartSeries {
  return {
    unit: { kind: series.unit },
    alignment: {
      market: { symbol: series.title, venue: series.region, currency: "", timezone: "UTC", session: series.frequency },
      timestamps: series.points.map((p) => p.time),
    },
    values: series.points.map((p) => p.value),
    warmup: 0,
  };
}

/** Ahead: at or after now, earliest first. Past: before now, latest first. Equal times keep their order. */
export function splitEvents(events: readonly WorldEvent[], now: number): { ahead: WorldEvent[]; past: WorldEvent[] } {
  const ahead = events.filter((e) => e.time >= now).sort((a, b) => a.time - b.time);
  const past = events.filter((e) => e.time < now).sort((a, b) => b.time - a.time);
  return { ahead, past };
}

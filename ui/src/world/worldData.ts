// The `world_data` answer as the page reads it: the verified snapshot with its sources, series
// (each with its figures) and calendar events. Times are Unix milliseconds (UTC).
import type { CalendarEvent } from "../market/chart/calendarEvents";

export interface SeriesPoint {
  time: number;
  value: number;
}

export type WorldFrequency = "daily" | "weekly" | "monthly" | "annual" | "changes" | "other";

export interface SeriesFigures {
  last: SeriesPoint;
  previous: SeriesPoint | null;
  change: number | null;
  changePct: number | null;
  /** The latest point at least 360 days older than the last. */
  yearAgo: SeriesPoint | null;
  yearChange: number | null;
  yearChangePct: number | null;
  high: SeriesPoint;
  low: SeriesPoint;
  first: SeriesPoint;
  /** A percentage series: its changes are differences of percentages, shown in points. */
  inPoints: boolean;
}

export interface WorldSeries {
  id: string;
  sourceId: string;
  title: string;
  topic: string;
  region: string;
  unit: string;
  frequency: WorldFrequency;
  revises: boolean;
  /** Oldest first. */
  points: SeriesPoint[];
  figures: SeriesFigures;
}

export type SourceStatus = "ok" | "stale" | "failed";

export interface WorldSource {
  id: string;
  name: string;
  url: string;
  license: string;
  termsUrl: string;
  citation: string;
  status: SourceStatus;
  checkedAt: number;
  lastSuccessAt: number | null;
  problems: string[];
  notes: string[];
  summary: string | null;
}

export interface WorldEvent extends CalendarEvent {
  sourceId: string;
  kind: string;
  unit: string | null;
}

export interface WorldData {
  generatedAt: number;
  /** When the core last confirmed this is the newest snapshot. */
  fetchedAt: number;
  /** Before this time a forced refresh does not ask the service again. */
  nextCheckAt: number;
  sha256: string;
  bytes: number;
  /** The attribution text. */
  source: string;
  sources: WorldSource[];
  series: WorldSeries[];
  events: WorldEvent[];
}

/** The topic of every series. */
export const allTopic = "All";

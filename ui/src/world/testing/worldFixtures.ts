// Small World data answers for tests.
import type { SeriesPoint, WorldData, WorldEvent, WorldSeries, WorldSource } from "../worldData";

export const DAY = 86_400_000;
export const fixtureDay = Date.UTC(2024, 2, 1);

/** Points one day apart from 1 March 2024 with the given values. */
export const pointsOf = (values: readonly number[], step = DAY): SeriesPoint[] => values.map((value, i) => ({ time: fixtureDay + i * step, value }));

/** A series over the values with the figures the core gives them (no year-ago point). */
export function seriesOf(id: string, values: readonly number[], over: Partial<Omit<WorldSeries, "points" | "figures">> = {}): WorldSeries {
  const points = pointsOf(values);
  const unit = over.unit ?? "US dollars";
  const inPoints = unit.startsWith("Percent");
  const last = points[points.length - 1];
  const previous = points.length > 1 ? points[points.length - 2] : null;
  const change = previous ? last.value - previous.value : null;
  const byValue = [...points].sort((a, b) => a.value - b.value);
  return {
    id,
    sourceId: "treasury",
    title: `Series ${id}`,
    topic: "Rates",
    region: "US",
    unit,
    frequency: "daily",
    revises: false,
    ...over,
    points,
    figures: {
      last,
      previous,
      change,
      changePct: previous && previous.value !== 0 && !inPoints ? (change! / Math.abs(previous.value)) * 100 : null,
      yearAgo: null,
      yearChange: null,
      yearChangePct: null,
      high: byValue[byValue.length - 1],
      low: byValue[0],
      first: points[0],
      inPoints,
    },
  };
}

export function sourceOf(id: string, over: Partial<WorldSource> = {}): WorldSource {
  return {
    id,
    name: `Publisher ${id}`,
    url: `https://${id}.example`,
    license: "Public domain",
    termsUrl: `https://${id}.example/terms`,
    citation: `${id}, test data`,
    status: "ok",
    checkedAt: fixtureDay,
    lastSuccessAt: fixtureDay,
    problems: [],
    notes: [],
    summary: null,
    ...over,
  };
}

export function eventOf(id: string, time: number, over: Partial<WorldEvent> = {}): WorldEvent {
  return { id, sourceId: "fed", time, allDay: false, title: `Event ${id}`, kind: "fomc", scheduled: true, detail: null, value: null, unit: null, ...over };
}

export function worldDataOf(over: Partial<WorldData> = {}): WorldData {
  return {
    generatedAt: fixtureDay,
    fetchedAt: fixtureDay,
    nextCheckAt: 0,
    sha256: "ab".repeat(32),
    bytes: 1000,
    source: "VELMAR World data (data.example), official sources, signed by VELMAR's collector",
    sources: [sourceOf("treasury"), sourceOf("fed")],
    series: [],
    events: [],
    ...over,
  };
}

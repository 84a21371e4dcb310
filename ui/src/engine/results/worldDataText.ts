// Which World data series a run read, and from which snapshot.
import type { WorldInputs } from "../runReport";
import { counted, dayDate } from "./resultFormat";

export const WORLD_TITLE = "World data used";
export const WORLD_NOTE = "Each value from when it was published";

const collapse = (text: string): string => text.replace(/\s+/g, " ").trim();

/** One line per series, and the snapshot line with the full digest. */
export function worldDataText(world: WorldInputs): { series: string[]; snapshot: string } {
  const series = (world.series ?? []).map((s) =>
    collapse(
      `${s.title}, in ${s.unit}, from ${s.sourceName} (${s.license}). ${s.rule ?? ""} ${counted(s.points?.length ?? 0, "value")} in reach of these candles, collected until ${dayDate(s.knownUntil)}.`,
    ),
  );
  return { series, snapshot: snapshotLine(world, world.snapshotSha256 ?? "") };
}

/** The snapshot line; `hash` is the digest as it is to be shown. */
export function snapshotLine(world: WorldInputs, hash: string): string {
  return `World data snapshot of ${dayDate(world.generatedAt)}, SHA-256 ${hash}. A value counts from when it was published, never from the day it measures. It describes this data, not the future.`;
}

import { readJson, versionOne, writeJson } from "../shell/storage";
import type { RunReport } from "./engineApi";

export const ENGINE_KEY = "velmar.engine.v1";

function storedEnvironments(): Record<string, Record<string, unknown>> {
  const environments = versionOne(readJson(ENGINE_KEY))?.environments;
  if (typeof environments !== "object" || environments === null || Array.isArray(environments)) return {};
  return Object.fromEntries(
    Object.entries(environments).filter(([, entry]) => typeof entry === "object" && entry !== null && !Array.isArray(entry)),
  ) as Record<string, Record<string, unknown>>;
}

/** Merges the fields into the environment's stored Engine entry; undefined fields are dropped. */
export function rememberEngineState(id: string, fields: Record<string, unknown>): void {
  const environments = storedEnvironments();
  const merged = Object.fromEntries(
    Object.entries({ ...environments[id], ...fields }).filter(([, v]) => v !== undefined),
  );
  writeJson(ENGINE_KEY, { formatVersion: 1, environments: { ...environments, [id]: merged } });
}

/** Keeps the stored entries whose id passes, writing only when one was removed. */
export function pruneEngineState(keep: (id: string) => boolean): void {
  const environments = storedEnvironments();
  const kept = Object.entries(environments).filter(([id]) => keep(id));
  if (kept.length === Object.keys(environments).length) return;
  writeJson(ENGINE_KEY, { formatVersion: 1, environments: Object.fromEntries(kept) });
}

const currentRuns = new Map<string, RunReport>();
const runListeners = new Map<string, Set<(report: RunReport) => void>>();

/** Makes the report the environment's current run and tells that environment's listeners. */
export function publishRun(id: string, report: RunReport): void {
  currentRuns.set(id, report);
  for (const listener of runListeners.get(id) ?? []) listener(report);
}

export function onRun(id: string, listener: (report: RunReport) => void): () => void {
  let set = runListeners.get(id);
  if (!set) runListeners.set(id, (set = new Set()));
  set.add(listener);
  const current = currentRuns.get(id);
  if (current) listener(current);
  return () => set.delete(listener);
}

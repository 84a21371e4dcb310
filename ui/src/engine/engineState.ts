// What the Engine keeps per environment in browser storage, validated field by field on every read.
import { readJson, writeJson } from "../shell/storage";
import type { DownloadRequest } from "../api/engineCommands";
import { holdoutChoices, isRunInterval } from "./runLimits";

export const ENGINE_KEY = "velmar.engine.v1";

export type HoldoutChoice = "cutoff" | (typeof holdoutChoices)[number];

export interface CostDraft {
  initialCapital: string;
  feePct: string;
  slippagePct: string;
}

export interface EventDraft {
  beforeMinutes: string;
  afterMinutes: string;
}

export interface StoredComparisonRow {
  symbol: string;
  runId?: string;
  error?: string;
}

export interface StoredComparison {
  request: DownloadRequest;
  heldOut: boolean;
  rows: StoredComparisonRow[];
}

export interface EngineState {
  backtestRunId?: string;
  calculationRunId?: string;
  calculationIndex?: number;
  source?: "csv" | "binance";
  market?: DownloadRequest;
  csvId?: string;
  strategy?: "signals" | "canvas";
  draft?: CostDraft;
  eventDraft?: EventDraft;
  holdout?: HoldoutChoice;
  comparePairs?: string[];
  comparison?: StoredComparison;
  scroll?: number;
}

/** Changes to lay over a stored state; a field given as undefined is removed. */
export type EngineStateChanges = { [K in keyof EngineState]?: EngineState[K] | undefined };

type Record_ = Record<string, unknown>;

const MAX_COUNT = 999_999_999;
const MAX_COMPARED = 6;
const HEX64 = /^[0-9a-f]{64}$/;
const DAY_FORM = /^\d{4}-\d{2}-\d{2}$/;

const isObject = (v: unknown): v is Record_ => typeof v === "object" && v !== null && !Array.isArray(v);
const isText = (v: unknown, min: number, max: number): v is string =>
  typeof v === "string" && v.length >= min && v.length <= max;
const isRunId = (v: unknown): v is string => typeof v === "string" && HEX64.test(v);
const isCount = (v: unknown): v is number => Number.isInteger(v) && (v as number) >= 0 && (v as number) <= MAX_COUNT;
const oneOf =
  <T>(...values: readonly T[]) =>
  (v: unknown): v is T =>
    values.includes(v as T);

function validMarket(v: unknown): DownloadRequest | undefined {
  if (!isObject(v)) return undefined;
  const { symbol, interval, from, to } = v;
  const day = (d: unknown): d is string => typeof d === "string" && DAY_FORM.test(d);
  if (!isText(symbol, 0, 20) || !isRunInterval(interval) || !day(from) || !day(to)) return undefined;
  return { symbol, interval, from, to };
}

/** Every key a text of at most 32, else nothing. */
function validDraft<K extends string>(v: unknown, keys: readonly K[]): Record<K, string> | undefined {
  if (!isObject(v) || !keys.every((k) => isText(v[k], 0, 32))) return undefined;
  return Object.fromEntries(keys.map((k) => [k, v[k]])) as Record<K, string>;
}

function validPairs(v: unknown): string[] | undefined {
  if (!Array.isArray(v) || v.length > MAX_COMPARED || !v.every((p) => isText(p, 1, 20))) return undefined;
  return [...v];
}

function validRow(v: unknown): StoredComparisonRow | undefined {
  if (!isObject(v) || !isText(v.symbol, 1, 20)) return undefined;
  const row: StoredComparisonRow = { symbol: v.symbol };
  if (isRunId(v.runId)) row.runId = v.runId;
  if (isText(v.error, 0, 400)) row.error = v.error;
  return row;
}

function validComparison(v: unknown): StoredComparison | undefined {
  if (!isObject(v)) return undefined;
  const request = validMarket(v.request);
  if (!request || !Array.isArray(v.rows) || v.rows.length > MAX_COMPARED) return undefined;
  const rows = v.rows.map(validRow).filter((r): r is StoredComparisonRow => r !== undefined);
  return { request, heldOut: v.heldOut === true, rows };
}

const keep = <T>(test: (v: unknown) => v is T) => (v: unknown): T | undefined => (test(v) ? v : undefined);

const fields: { [K in keyof EngineState]-?: (v: unknown) => EngineState[K] | undefined } = {
  backtestRunId: keep(isRunId),
  calculationRunId: keep(isRunId),
  calculationIndex: keep(isCount),
  source: keep(oneOf("csv", "binance")),
  market: validMarket,
  csvId: keep(isRunId),
  strategy: keep(oneOf("signals", "canvas")),
  draft: (v) => validDraft(v, ["initialCapital", "feePct", "slippagePct"]),
  eventDraft: (v) => validDraft(v, ["beforeMinutes", "afterMinutes"]),
  holdout: keep(oneOf<HoldoutChoice>("cutoff", ...holdoutChoices)),
  comparePairs: validPairs,
  comparison: validComparison,
  scroll: keep(isCount),
};

/** The valid fields of one stored environment state; anything that is not an object is empty. */
export function validateEngineState(value: unknown): EngineState {
  if (!isObject(value)) return {};
  const state: Record_ = {};
  for (const [key, validate] of Object.entries(fields) as [keyof EngineState, (v: unknown) => unknown][]) {
    if (!Object.hasOwn(value, key)) continue;
    const valid = validate(value[key]);
    if (valid !== undefined) state[key] = valid;
  }
  return state as EngineState;
}

/** The stored environments as they are; empty for a missing, unreadable or foreign record. */
function storedEnvironments(): Record_ {
  const record = readJson(ENGINE_KEY);
  if (!isObject(record) || record.formatVersion !== 1 || !isObject(record.environments)) return {};
  return record.environments;
}

function writeEnvironments(environments: Record_): void {
  writeJson(ENGINE_KEY, { formatVersion: 1, environments });
}

function validStateOf(environments: Record_, environmentId: string): EngineState {
  return Object.hasOwn(environments, environmentId) ? validateEngineState(environments[environmentId]) : {};
}

export const readEngineState = (environmentId: string): EngineState => validStateOf(storedEnvironments(), environmentId);

/** Lays the changes over the environment's valid state and stores it; changes are validated on the next read. */
export function mergeEngineState(environmentId: string, changes: EngineStateChanges): void {
  const environments = storedEnvironments();
  const merged: Record_ = { ...validStateOf(environments, environmentId) };
  for (const [key, value] of Object.entries(changes)) {
    if (value === undefined) delete merged[key];
    else merged[key] = value;
  }
  const entries = Object.entries(environments).filter(([id]) => id !== environmentId);
  const at = Object.keys(environments).indexOf(environmentId);
  entries.splice(at < 0 ? entries.length : at, 0, [environmentId, merged]);
  writeEnvironments(Object.fromEntries(entries));
}

/** Removes every environment that `keep` refuses; writes only when one was removed. */
export function pruneEngineState(keepId: (environmentId: string) => boolean): void {
  const environments = storedEnvironments();
  const kept = Object.entries(environments).filter(([id]) => keepId(id));
  if (kept.length === Object.keys(environments).length) return;
  writeEnvironments(Object.fromEntries(kept));
}

import type { FloatRect } from "./dockGeometry";
import { versionOne } from "../storage";

export type PanelId = "explorer" | "properties" | "engine";
export const PANEL_IDS: readonly PanelId[] = ["explorer", "properties", "engine"];
export const DOCKING_KEY = "velmar.docking.v1";

export type FloatingMap = Partial<Record<PanelId, FloatRect>>;

const isFinite = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v);

/** Reads the stored floating panels; anything malformed leaves that panel docked. */
export function parseDockingState(text: string | null): FloatingMap {
  let value: unknown;
  try {
    value = JSON.parse(text ?? "null");
  } catch {
    return {};
  }
  const record = versionOne(value);
  const floating = record?.floating;
  if (typeof floating !== "object" || floating === null) return {};
  const result: FloatingMap = {};
  for (const id of PANEL_IDS) {
    const entry = (floating as Record<string, unknown>)[id] as Record<string, unknown> | undefined;
    if (!entry || typeof entry !== "object") continue;
    const { x, y, width, height } = entry;
    if (isFinite(x) && isFinite(y) && isFinite(width) && isFinite(height) && width > 0 && height > 0) {
      result[id] = { x, y, width, height };
    }
  }
  return result;
}

export function serializeDockingState(floating: FloatingMap): string {
  const entries = PANEL_IDS.flatMap((id) => {
    const r = floating[id];
    return r ? [[id, { x: r.x, y: r.y, width: r.width, height: r.height }]] : [];
  });
  return JSON.stringify({ formatVersion: 1, floating: Object.fromEntries(entries) });
}

import { readJson, readText, versionOne, writeJson } from "./storage";

export type Workspace = "strategy" | "market";

/** The Engine panel's record. */
export interface PanelState {
  open: boolean;
  height: number;
  maximized: boolean;
  view: "engine";
}

export interface LayoutState {
  active: Workspace;
  sidebarWidth: number;
  contrast: boolean;
  explorerVisible: boolean;
  inspectorVisible: boolean;
  panel: PanelState;
}

export const LAYOUT_KEY = "velmar.ui.v1";
export const LEGACY_WIDTH_KEY = "velmar.sidebarWidth";
export const TABS_KEY = "velmar.tabs.v1";

export const SIDEBAR_MIN = 180;
export const SIDEBAR_MAX = 520;
export const SIDEBAR_DEFAULT = 260;
export const SIDEBAR_STEP = 16;
const PANEL_MIN = 90;
const PANEL_MAX = 1200;
const PANEL_DEFAULT = 240;
const MAX_TABS = 50;
const MAX_TAB_ID = 64;

export const defaultPanel: PanelState = { open: false, height: PANEL_DEFAULT, maximized: false, view: "engine" };

export const defaultLayout: LayoutState = {
  active: "strategy",
  sidebarWidth: SIDEBAR_DEFAULT,
  contrast: false,
  explorerVisible: true,
  inspectorVisible: true,
  panel: defaultPanel,
};

const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));

function clampedOr(value: unknown, lo: number, hi: number, fallback: number): number {
  return typeof value === "number" && Number.isFinite(value) ? clamp(value, lo, hi) : fallback;
}

export const clampSidebarWidth = (width: number) => clamp(width, SIDEBAR_MIN, SIDEBAR_MAX);

function readPanel(value: unknown): PanelState {
  const p = typeof value === "object" && value !== null ? (value as Record<string, unknown>) : {};
  const open = p.open === true;
  return {
    open,
    height: clampedOr(p.height, PANEL_MIN, PANEL_MAX, PANEL_DEFAULT),
    maximized: open && p.maximized === true,
    view: "engine",
  };
}

/** Applies the read rules to a stored layout object of formatVersion 1. */
export function parseLayout(record: Record<string, unknown>): LayoutState {
  return {
    active: record.active === "market" ? "market" : "strategy",
    sidebarWidth: clampedOr(record.sidebarWidth, SIDEBAR_MIN, SIDEBAR_MAX, SIDEBAR_DEFAULT),
    contrast: record.contrast === true,
    explorerVisible: record.explorerVisible !== false,
    inspectorVisible: record.inspectorVisible !== false,
    panel: readPanel(record.panel),
  };
}

/** The older key held the width alone as text; empty text reads as 0, other non-numbers as the default. */
function legacyWidth(): number {
  const text = readText(LEGACY_WIDTH_KEY);
  if (text === null) return SIDEBAR_DEFAULT;
  const width = Number(text);
  return Number.isNaN(width) ? SIDEBAR_DEFAULT : width;
}

export function readLayout(): LayoutState {
  const stored = readText(LAYOUT_KEY);
  if (stored === null || stored === "") return parseLayout({ formatVersion: 1, sidebarWidth: legacyWidth() });
  const record = versionOne(readJson(LAYOUT_KEY));
  return record ? parseLayout(record) : defaultLayout;
}

export function writeLayout(layout: LayoutState): void {
  writeJson(LAYOUT_KEY, { formatVersion: 1, ...layout });
}

/** Stored tab ids: texts of 1 to 64 characters, first occurrence kept, at most 50. */
export function parseTabs(value: unknown): string[] {
  const record = versionOne(value);
  if (!record || !Array.isArray(record.tabs)) return [];
  const ids = record.tabs.filter(
    (id): id is string => typeof id === "string" && id !== "" && [...id].length <= MAX_TAB_ID,
  );
  return [...new Set(ids)].slice(0, MAX_TABS);
}

export const readTabs = (): string[] => parseTabs(readJson(TABS_KEY));

export function writeTabs(tabs: string[]): void {
  writeJson(TABS_KEY, { formatVersion: 1, tabs });
}

// Drawings on candle charts: horizontal lines, trend lines, rectangles and Fibonacci retracements,
// placed by time and price and kept per pair, so they show on every chart of the pair at every
// interval. And each chart's drawing state: the tool being placed, the drag, the selection.
//
//   const drawings = createDrawingState("pair:BTCUSDT");
//   drawings.choose("trend"); drawings.down(a); drawings.move(b); drawings.up();
import { chartPrefStore } from "./chartPrefs";
import { lastAtOrBefore } from "./chartViewport";

export const drawingKinds = [
  { kind: "hline", label: "Horizontal line", hint: "Click a price" },
  { kind: "trend", label: "Trend line", hint: "Drag across the chart" },
  { kind: "rect", label: "Rectangle", hint: "Drag across the chart" },
  { kind: "fib", label: "Fibonacci retracement", hint: "Drag across the chart" },
] as const;

export type DrawingKind = (typeof drawingKinds)[number]["kind"];

/** The open time of a candle (Unix ms) and a price. */
export interface DrawingPoint {
  time: number;
  value: number;
}

export interface Drawing {
  id: string;
  kind: DrawingKind;
  a: DrawingPoint;
  b: DrawingPoint;
}

export const maxDrawings = 50;
const maxIdLength = 40;
export const fibRatios = [0, 0.236, 0.382, 0.5, 0.618, 0.786, 1] as const;

const kindSet: ReadonlySet<unknown> = new Set(drawingKinds.map((k) => k.kind));

export const drawingLabel = (kind: DrawingKind): string => drawingKinds.find((k) => k.kind === kind)?.label ?? kind;

/** The point when both parts are finite and the price is above 0. */
export function cleanPoint(value: unknown): DrawingPoint | null {
  if (typeof value !== "object" || value === null) return null;
  const { time, value: price } = value as Record<string, unknown>;
  if (typeof time !== "number" || !Number.isFinite(time)) return null;
  if (typeof price !== "number" || !Number.isFinite(price) || price <= 0) return null;
  return { time, value: price };
}

export function cleanDrawing(value: unknown): Drawing | null {
  if (typeof value !== "object" || value === null || Array.isArray(value)) return null;
  const { id, kind, a, b } = value as Record<string, unknown>;
  if (typeof id !== "string" || id === "" || !kindSet.has(kind)) return null;
  const from = cleanPoint(a);
  const to = cleanPoint(b);
  if (!from || !to) return null;
  return { id: id.slice(0, maxIdLength), kind: kind as DrawingKind, a: from, b: to };
}

/** The valid drawings of a stored or given list, the last 50 of them. */
export function cleanDrawings(value: unknown): Drawing[] | null {
  if (!Array.isArray(value)) return null;
  const kept = value.map(cleanDrawing).filter((d): d is Drawing => d !== null);
  return kept.slice(Math.max(0, kept.length - maxDrawings));
}

/** Each pair's drawings, keyed pair:SYMBOL. */
export const drawingStore = chartPrefStore<Drawing[]>("velmar.market.chart.drawings.v1", cleanDrawings, []);

let idCounter = 0;

/** The time in base 36 followed by a page-wide counter. */
export function newDrawingId(now: number = Date.now()): string {
  idCounter += 1;
  return `${Math.trunc(now).toString(36)}${idCounter.toString(36)}`;
}

/** The fractional candle index of a time, so a drawing lands on its moment at every interval (and may lie outside the held candles). */
export function timeToIndex(times: readonly number[], spacing: number, t: number): number {
  if (times.length === 0 || !(spacing > 0)) return 0;
  const first = times[0];
  const lastIndex = times.length - 1;
  if (t < first) return (t - first) / spacing;
  if (t > times[lastIndex]) return lastIndex + (t - times[lastIndex]) / spacing;
  const i = lastAtOrBefore(times, t);
  if (i >= lastIndex) return lastIndex;
  return i + (t - times[i]) / Math.max(1, times[i + 1] - times[i]);
}

/** Ratio 0 lies at the end point, ratio 1 at the start point. */
export function fibLevels(d: Pick<Drawing, "a" | "b">): { ratio: number; value: number }[] {
  return fibRatios.map((ratio) => ({ ratio, value: d.b.value + (d.a.value - d.b.value) * ratio }));
}

/** A ratio with 3 decimals, trailing zeros and point removed: 0, 0.236, 0.5, 1. */
export const ratioText = (ratio: number): string => ratio.toFixed(3).replace(/\.?0+$/, "");

export interface DrawingState {
  key: string | null;
  list: Drawing[];
  tool: DrawingKind | null;
  draft: Drawing | null;
  selected: string | null;
}

export interface DrawingStateModel {
  get(): DrawingState;
  /** Reads the pair's drawings again and drops the tool, the drag and the selection when the key changes. */
  setKey(key: string | null): void;
  choose(kind: DrawingKind | null): void;
  select(id: string | null): void;
  remove(id: string): void;
  clear(): void;
  /** The pointer methods and `key` answer whether they used the input. */
  down(point: DrawingPoint): boolean;
  move(point: DrawingPoint): boolean;
  up(): boolean;
  key(key: string): boolean;
  subscribe(listener: () => void): () => void;
}

const samePoint = (a: DrawingPoint, b: DrawingPoint) => a.time === b.time && a.value === b.value;

export function createDrawingState(initialKey: string | null, store = drawingStore, now: () => number = Date.now): DrawingStateModel {
  const read = (key: string | null): DrawingState => ({ key, list: key ? store.get(key) : [], tool: null, draft: null, selected: null });
  let state = read(initialKey);
  const listeners = new Set<() => void>();
  const set = (change: Partial<DrawingState>) => {
    const listChanged = change.list !== undefined && change.list !== state.list;
    state = { ...state, ...change };
    if (listChanged) {
      state = { ...state, list: cleanDrawings(state.list) ?? [] };
      store.set(state.key, state.list);
    }
    for (const listener of [...listeners]) listener();
  };
  const add = (d: Drawing) => [...state.list, d];
  return {
    get: () => state,
    setKey(key) {
      if (key === state.key) return;
      state = read(key);
      for (const listener of [...listeners]) listener();
    },
    choose: (tool) => set({ tool, draft: null, selected: null }),
    select: (selected) => set({ selected }),
    remove: (id) => set({ list: state.list.filter((d) => d.id !== id), selected: null }),
    clear: () => set({ list: [], selected: null }),
    down(point) {
      const { tool } = state;
      if (!tool || !state.key) return false;
      const drawing: Drawing = { id: newDrawingId(now()), kind: tool, a: point, b: point };
      if (tool === "hline") set({ list: add(drawing), tool: null });
      else set({ draft: drawing });
      return true;
    },
    move(point) {
      if (!state.draft) return false;
      set({ draft: { ...state.draft, b: point } });
      return true;
    },
    up() {
      const { draft } = state;
      if (!draft) return false;
      set({ list: samePoint(draft.a, draft.b) ? state.list : add(draft), draft: null, tool: null });
      return true;
    },
    key(key) {
      if (key === "Escape" && (state.tool || state.draft || state.selected)) {
        set({ tool: null, draft: null, selected: null });
        return true;
      }
      if ((key === "Delete" || key === "Backspace") && state.selected) {
        const id = state.selected;
        set({ list: state.list.filter((d) => d.id !== id), selected: null });
        return true;
      }
      return false;
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => void listeners.delete(listener);
    },
  };
}

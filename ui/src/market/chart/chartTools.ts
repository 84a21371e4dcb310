// One chart's tool state: its view, value scale and stretch, the Measure mode and its rulers, and
// what pointer, wheel and key input does to them. Pure: the chart hands in points in its own
// pixels and the plot map of its last drawing.
//
//   const tools = createChartTools(500, "BTCUSDT 1h|3600000", "pair:BTCUSDT");
//   tools.key("+");   // zooms in at the right edge
import { chartScaleOf, saveChartScale } from "./chartScale";
import {
  axisZoneAt,
  fullView,
  panView,
  showsAll,
  stretchFactor,
  visibleRange,
  zoomByTimeDrag,
  zoomStep,
  zoomView,
  type ChartView,
  type PlotMap,
  type ScaleMode,
} from "./chartViewport";

export interface RulerPoint {
  /** Candle index among the held candles. */
  index: number;
  value: number;
}

export interface Ruler {
  from: RulerPoint;
  to: RulerPoint;
}

export type DragKind = "value" | "time" | "measure" | "pan";

export interface ToolPlotMap extends PlotMap {
  indexAt(x: number): number;
  valueAt(y: number): number;
}

export interface ChartToolsState {
  view: ChartView;
  scale: ScaleMode;
  measuring: boolean;
  rulers: readonly Ruler[];
  pending: Ruler | null;
  dragging: DragKind | null;
  hover: "value" | "time" | null;
  stretch: number;
}

export interface PointerInput {
  x: number;
  y: number;
  shift?: boolean;
  /** 0 for the primary button. */
  button?: number;
}

export interface WheelInput {
  deltaY: number;
  /** 1 when the delta counts lines. */
  deltaMode: number;
  x: number;
}

export const maxRulers = 12;

export interface ChartTools {
  get(): ChartToolsState;
  /** The candle count, data key and scale key of this drawing; a new data key starts over, a new scale key reads the scale again. */
  sync(count: number, dataKey: string, scaleKey: string | null): void;
  setPlot(plot: ToolPlotMap | null): void;
  range(): [number, number];
  zoomed(): boolean;
  stretched(): boolean;
  setScale(mode: ScaleMode): void;
  zoom(factor: number, anchor?: number): void;
  reset(): void;
  autoScale(): void;
  clear(): void;
  setMeasuring(on: boolean): void;
  removeRuler(ruler: Ruler): void;
  /** Moves every ruler by d candles, when older candles are put in front. */
  shift(d: number): void;
  className(): string;
  onAxis(x: number, y: number): "value" | "time" | null;
  /** Whether the press started a drag (the chart then captures the pointer). */
  pointerDown(p: PointerInput): boolean;
  /** Whether the move was used up, so the crosshair stays. */
  pointerMove(p: PointerInput): boolean;
  pointerUp(): void;
  doubleClick(p: PointerInput): void;
  leave(): void;
  wheel(w: WheelInput): boolean;
  /** Whether the key was handled. */
  key(key: string): boolean;
  subscribe(listener: () => void): () => void;
}

interface DragStart {
  x: number;
  y: number;
  view: ChartView;
  stretch: number;
}

const samePoint = (a: RulerPoint, b: RulerPoint) => a.index === b.index && a.value === b.value;

export function createChartTools(count: number, dataKey: string, scaleKey: string | null): ChartTools {
  let n = count;
  let data = dataKey;
  let scaleOf = scaleKey;
  let plot: ToolPlotMap | null = null;
  let start: DragStart | null = null;
  let state: ChartToolsState = {
    view: fullView,
    scale: chartScaleOf(scaleKey),
    measuring: false,
    rulers: [],
    pending: null,
    dragging: null,
    hover: null,
    stretch: 1,
  };
  const listeners = new Set<() => void>();
  const set = (change: Partial<ChartToolsState>) => {
    state = { ...state, ...change };
    for (const listener of [...listeners]) listener();
  };
  // A view that shows everything reads as fullView, so it keeps showing everything as candles arrive.
  const settle = (view: ChartView): ChartView => (showsAll(view, n) ? fullView : view);
  const pointAt = (p: PointerInput): RulerPoint | null => (plot ? { index: plot.indexAt(p.x), value: plot.valueAt(p.y) } : null);
  const zoomed = () => !showsAll(state.view, n);

  const tools: ChartTools = {
    get: () => state,
    sync(nextCount, nextData, nextScaleKey) {
      n = nextCount;
      if (nextData !== data) {
        data = nextData;
        start = null;
        state = { ...state, view: fullView, stretch: 1, rulers: [], pending: null, dragging: null };
      }
      if (nextScaleKey !== scaleOf) {
        scaleOf = nextScaleKey;
        state = { ...state, scale: chartScaleOf(nextScaleKey) };
      }
    },
    setPlot(next) {
      plot = next;
    },
    range: () => visibleRange(state.view, n),
    zoomed,
    stretched: () => state.stretch !== 1,
    setScale(mode) {
      saveChartScale(scaleOf, mode);
      set({ scale: mode });
    },
    zoom(factor, anchor = 1) {
      set({ view: settle(zoomView(state.view, n, factor, anchor)) });
    },
    reset: () => set({ view: fullView }),
    autoScale: () => set({ stretch: 1 }),
    clear: () => set({ rulers: [], pending: null }),
    setMeasuring: (measuring) => set({ measuring }),
    removeRuler: (ruler) => set({ rulers: state.rulers.filter((r) => r !== ruler) }),
    shift(d) {
      if (d === 0) return;
      const move = (r: Ruler): Ruler => ({ from: { ...r.from, index: r.from.index + d }, to: { ...r.to, index: r.to.index + d } });
      set({ rulers: state.rulers.map(move), pending: state.pending && move(state.pending) });
    },
    className() {
      const zone = state.dragging === "value" || state.dragging === "time" ? state.dragging : state.dragging ? null : state.hover;
      if (zone === "value") return " is-axis-value";
      if (zone === "time") return " is-axis-time";
      if (state.dragging === "pan") return " is-panning";
      return zoomed() ? " is-zoomed" : "";
    },
    onAxis: (x, y) => (plot ? axisZoneAt(plot, x, y) : null),
    pointerDown(p) {
      if ((p.button ?? 0) !== 0 || !plot) return false;
      const zone = axisZoneAt(plot, p.x, p.y);
      const dragStart = { x: p.x, y: p.y, view: state.view, stretch: state.stretch };
      if (zone) {
        start = dragStart;
        set({ dragging: zone });
        return true;
      }
      if (p.shift || state.measuring) {
        const point = pointAt(p)!;
        set({ pending: { from: point, to: point }, dragging: "measure" });
        return true;
      }
      if (zoomed()) {
        start = dragStart;
        set({ dragging: "pan" });
        return true;
      }
      return false;
    },
    pointerMove(p) {
      const from = start;
      switch (state.dragging) {
        case "value":
          if (from) set({ stretch: stretchFactor(from.stretch, p.y - from.y) });
          return true;
        case "time":
          if (from) set({ view: settle(zoomByTimeDrag(from.view, n, p.x - from.x)) });
          return true;
        case "measure": {
          const point = pointAt(p);
          if (point && state.pending) set({ pending: { from: state.pending.from, to: point } });
          return false;
        }
        case "pan": {
          if (!from || !plot) return true;
          const [s, e] = visibleRange(from.view, n);
          const perCandle = (plot.right - plot.left) / Math.max(1, e - s);
          set({ view: panView(from.view, n, Math.round((p.x - from.x) / perCandle)) });
          return true;
        }
        default: {
          const hover = plot ? axisZoneAt(plot, p.x, p.y) : null;
          if (hover !== state.hover) set({ hover });
          return false;
        }
      }
    },
    pointerUp() {
      if (state.dragging === "measure") {
        const ruler = state.pending;
        const rulers = ruler && !samePoint(ruler.from, ruler.to) ? [...state.rulers, ruler].slice(-maxRulers) : state.rulers;
        start = null;
        set({ rulers, pending: null, measuring: false, dragging: null });
        return;
      }
      start = null;
      if (state.dragging !== null) set({ dragging: null });
    },
    doubleClick(p) {
      if (plot && axisZoneAt(plot, p.x, p.y) === "value") set({ stretch: 1 });
      else tools.reset();
    },
    leave() {
      if (state.hover !== null) set({ hover: null });
    },
    wheel(w) {
      if (w.deltaY === 0 || !plot) return false;
      const notches = Math.max(-3, Math.min(3, w.deltaMode === 1 ? w.deltaY / 3 : w.deltaY / 100));
      tools.zoom(zoomStep ** notches, (w.x - plot.left) / Math.max(1, plot.right - plot.left));
      return true;
    },
    key(key) {
      switch (key) {
        case "+":
        case "=":
          tools.zoom(1 / zoomStep);
          return true;
        case "-":
        case "_":
          tools.zoom(zoomStep);
          return true;
        case "0":
          tools.reset();
          return true;
        case "Escape":
          if (state.measuring) set({ measuring: false });
          else if (state.rulers.length > 0) set({ rulers: state.rulers.slice(0, -1) });
          else return false;
          return true;
        default:
          return false;
      }
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => void listeners.delete(listener);
    },
  };
  return tools;
}

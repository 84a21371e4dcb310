import { useStoreApi, type ReactFlowState } from "@xyflow/react";
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef } from "react";
import type { AppearancePreset } from "./appearance";
import type { CanvasEdge, CanvasNode, Point } from "./graphMapping";
import {
  cableAt,
  drawingRuns,
  farWorld,
  HANDLE_DOT,
  HANDLE_SIZE,
  isCovering,
  measuredShape,
  tileRange,
  tileRect,
  viewRect,
  visibleScene,
  type FarHandle,
  type NodeShape,
  type Scene,
  type SceneNode,
} from "./farScene";
import { cancelIdle, requestIdle } from "./idle";
import { NODE_BORDER } from "./nodeFace";
import { FAR_ZOOM } from "./StrategyNode";
import { useSteadyHandlers } from "./useSteadyHandlers";

export interface FarLayerProps {
  nodes: readonly CanvasNode[];
  edges: readonly CanvasEdge[];
  /** The far shape of each node (`farShapes`). */
  shapes: (node: CanvasNode) => NodeShape | null;
  preset: AppearancePreset;
  /** A click on a cable far out, where the editor has none of its own; `adding` while the multi-selection key is held. */
  onCableClick: (id: string, adding: boolean) => void;
  onCableDoubleClick: (id: string) => void;
}

/** The far face's title bar: the category colour at this opacity over the box. */
const BAR_OPACITY = 0.24;
const UNKNOWN_DASH = [3, 3];

/** Whether the layer draws the view: far out, or while the editor's nodes are hidden for a pan. */
const layerDraws = (s: ReactFlowState) => s.transform[2] < FAR_ZOOM || isCovering(s.nodes);

/** Colours of the page's style sheets, resolved once per theme through a probe element. */
class Palette {
  private readonly colours = new Map<string, string>();
  private readonly bars = new Map<string, string>();
  readonly accent: string;
  readonly ring: string;
  readonly unknownFill: string;
  readonly unknownBorder: string;
  readonly unknownRadius: number;

  constructor(private readonly probe: HTMLElement) {
    this.accent = this.colour("var(--accent)");
    this.ring = this.colour("var(--xy-handle-border-color)");
    this.unknownFill = this.colour("var(--panel)");
    this.unknownBorder = this.colour("var(--border-strong)");
    this.unknownRadius = parseFloat(getComputedStyle(probe).getPropertyValue("--radius")) || 0;
  }

  /** A CSS colour (a variable, a mix, a hex text) as the canvas takes it. */
  colour(css: string): string {
    let value = this.colours.get(css);
    if (value === undefined) {
      this.probe.style.color = css;
      value = getComputedStyle(this.probe).color;
      this.colours.set(css, value);
    }
    return value;
  }

  /** The colour of a category, as its class (`cat-…`) sets it. */
  category(category: string): string {
    let value = this.bars.get(category);
    if (value === undefined) {
      this.probe.className = `cat-${category}`;
      const css = getComputedStyle(this.probe).getPropertyValue("--category-color").trim();
      this.probe.className = "";
      value = this.colour(css || "var(--text-muted)");
      this.bars.set(category, value);
    }
    return value;
  }
}

/** Paths gathered by style, each filled or stroked with one call, in the order the styles came. */
class Batches {
  private readonly paths = new Map<string, Path2D>();
  path(style: string): Path2D {
    let path = this.paths.get(style);
    if (!path) this.paths.set(style, (path = new Path2D()));
    return path;
  }
  fill(ctx: Context) {
    for (const [style, path] of this.paths) {
      ctx.fillStyle = style;
      ctx.fill(path);
    }
  }
  stroke(ctx: Context, width: (style: string) => number) {
    for (const [style, path] of this.paths) {
      ctx.strokeStyle = style.slice(style.indexOf(" ") + 1);
      ctx.lineWidth = width(style);
      ctx.stroke(path);
    }
  }
}

type Context = CanvasRenderingContext2D | OffscreenCanvasRenderingContext2D;

const circle = (path: Path2D, x: number, y: number, radius: number) => {
  path.moveTo(x + radius, y);
  path.arc(x, y, radius, 0, Math.PI * 2);
};

/** One run of nodes that do not overlap, drawn pass by pass: rings, boxes, bars, borders, handles. */
function drawRun(ctx: Context, run: readonly SceneNode[], palette: Palette) {
  const rings = new Path2D();
  const boxes = new Batches();
  const bars = new Batches();
  const borders = new Batches();
  const dashed = new Path2D();
  const handleRings = new Path2D();
  const handleDots = new Batches();
  const half = NODE_BORDER / 2;
  for (const { x, y, shape, selected } of run) {
    const { width, height, look } = shape;
    const radius = look ? look.radius : palette.unknownRadius;
    if (selected) rings.roundRect(x - 0.5, y - 0.5, width + 1, height + 1, radius + 0.5);
    boxes.path(look ? palette.colour(look.background) : palette.unknownFill).roundRect(x, y, width, height, radius);
    const border = [x + half, y + half, width - NODE_BORDER, height - NODE_BORDER, Math.max(0, radius - half)] as const;
    if (!look) {
      dashed.roundRect(...border);
      continue;
    }
    // The bar lies under the top border, inside the box's inner corners.
    const inner = Math.max(0, radius - NODE_BORDER);
    bars.path(palette.category(look.category)).roundRect(x + NODE_BORDER, y + NODE_BORDER, width - 2 * NODE_BORDER, look.bar, [inner, inner, 0, 0]);
    borders.path(`${NODE_BORDER} ${palette.colour(look.border)}`).roundRect(...border);
    for (const h of [...(shape.targets as readonly FarHandle[]), ...(shape.sources as readonly FarHandle[])]) {
      const cx = x + h.x + h.width / 2;
      const cy = y + h.y + h.height / 2;
      circle(handleRings, cx, cy, HANDLE_SIZE / 2);
      circle(handleDots.path(palette.colour(h.color)), cx, cy, HANDLE_DOT / 2);
    }
  }
  ctx.lineWidth = 1;
  ctx.strokeStyle = palette.accent;
  ctx.stroke(rings);
  boxes.fill(ctx);
  ctx.globalAlpha = BAR_OPACITY;
  bars.fill(ctx);
  ctx.globalAlpha = 1;
  borders.stroke(ctx, () => NODE_BORDER);
  ctx.setLineDash(UNKNOWN_DASH);
  ctx.strokeStyle = palette.unknownBorder;
  ctx.stroke(dashed);
  ctx.setLineDash([]);
  ctx.fillStyle = palette.ring;
  ctx.fill(handleRings);
  handleDots.fill(ctx);
}

/** Draws a scene in graph units; the context's transform maps them to the canvas's pixels. */
function drawScene(ctx: Context, scene: Scene, palette: Palette) {
  const cables = new Batches();
  for (const { curve, stroke, width } of scene.cables) {
    const path = cables.path(`${width} ${palette.colour(stroke)}`);
    path.moveTo(curve.from.x, curve.from.y);
    path.bezierCurveTo(curve.c1.x, curve.c1.y, curve.c2.x, curve.c2.y, curve.to.x, curve.to.y);
  }
  cables.stroke(ctx, (style) => parseFloat(style));
  for (const run of drawingRuns(scene.nodes)) drawRun(ctx, run, palette);
}

/** What a tile set was drawn from; tiles are kept while it stays the same. */
interface TileKey {
  world: Scene;
  palette: Palette;
  zoom: number;
  ratio: number;
}

const sameKey = (a: TileKey | null, b: TileKey) =>
  a !== null && a.world === b.world && a.palette === b.palette && a.zoom === b.zoom && a.ratio === b.ratio;

/**
 * The drawing cut into square tiles of device pixels, kept while only the view's place changes:
 * a pan copies the tiles and draws just those that come into view.
 */
class Tiles {
  private key: TileKey | null = null;
  private readonly tiles = new Map<string, OffscreenCanvas>();
  private readonly spare: OffscreenCanvas[] = [];

  /** Whether `key` is the one of the previous frame, so that the tiles drawn for it still hold. */
  steady(key: TileKey): boolean {
    if (sameKey(this.key, key)) return true;
    this.key = key;
    for (const tile of this.tiles.values()) this.spare.push(tile);
    this.tiles.clear();
    return false;
  }

  private tile(key: TileKey, i: number, j: number): OffscreenCanvas {
    const name = `${i},${j}`;
    let tile = this.tiles.get(name);
    if (!tile) {
      const scale = key.ratio * key.zoom;
      tile = this.spare.pop() ?? new OffscreenCanvas(TILE, TILE);
      const tc = tile.getContext("2d")!;
      tc.setTransform(1, 0, 0, 1, 0, 0);
      tc.clearRect(0, 0, TILE, TILE);
      tc.setTransform(scale, 0, 0, scale, -i * TILE, -j * TILE);
      drawScene(tc, visibleScene(key.world, tileRect(i, j, TILE, scale)), key.palette);
      this.tiles.set(name, tile);
    }
    return tile;
  }

  /**
   * Draws, while `more` allows, the tiles of the view at `origin` and of a ring of tiles around it
   * that are still missing; answers whether all are there. A still view gets them ready for a pan.
   */
  prepare(key: TileKey, origin: Point, size: { width: number; height: number }, more: () => boolean): boolean {
    if (!sameKey(this.key, key)) return true;
    const rows = tileRange(origin.y, size.height, TILE);
    const columns = tileRange(origin.x, size.width, TILE);
    for (let j = rows[0] - 1; j <= rows[rows.length - 1] + 1; j++) {
      for (let i = columns[0] - 1; i <= columns[columns.length - 1] + 1; i++) {
        if (this.tiles.has(`${i},${j}`)) continue;
        if (!more()) return false;
        this.tile(key, i, j);
      }
    }
    return true;
  }

  /** Draws the view at the whole device pixel `origin` (where the graph's 0, 0 falls) onto `ctx`. */
  draw(ctx: Context, key: TileKey, origin: Point, size: { width: number; height: number }) {
    const shown = new Set<string>();
    for (const j of tileRange(origin.y, size.height, TILE)) {
      for (const i of tileRange(origin.x, size.width, TILE)) {
        shown.add(`${i},${j}`);
        ctx.drawImage(this.tile(key, i, j), origin.x + i * TILE, origin.y + j * TILE);
      }
    }
    // Keep the tiles just out of view for a pan that turns back, up to a few screens' worth.
    const keep = shown.size * 6;
    for (const [name, tile] of this.tiles) {
      if (this.tiles.size <= keep) break;
      if (shown.has(name)) continue;
      this.tiles.delete(name);
      this.spare.push(tile);
    }
  }
}

const TILE = 256;

/**
 * The far view drawn on one canvas under the editor's pane: the far faces of the visible nodes and
 * the visible cables, redrawn once a frame when the view or the graph changes. The editor's own far
 * faces above it are clear boxes that take the pointer.
 */
export function FarLayer({ nodes, edges, shapes, preset, onCableClick, onCableDoubleClick }: FarLayerProps) {
  const store = useStoreApi();
  const canvas = useRef<HTMLCanvasElement>(null);
  const probe = useRef<HTMLSpanElement>(null);
  const state = useRef({ nodes, edges, shapes, world: null as Scene | null, palette: null as Palette | null, tiles: new Tiles(), last: null as ReactFlowState["transform"] | null, frame: 0, idle: 0, blank: true });
  if (state.current.nodes !== nodes || state.current.edges !== edges || state.current.shapes !== shapes) {
    Object.assign(state.current, { nodes, edges, shapes, world: null });
  }

  /** The world the layer draws, worked out when first needed after a change. */
  const world = useCallback(
    (s: ReactFlowState) => {
      const layer = state.current;
      const shapeOf = (node: CanvasNode) => {
        const shape = layer.shapes(node);
        if (shape) return shape;
        const known = s.nodeLookup.get(node.id);
        return measuredShape(known?.measured, known?.internals.handleBounds ?? undefined);
      };
      return (layer.world ??= farWorld(layer.nodes, layer.edges, shapeOf));
    },
    [],
  );

  const schedule = useMemo(() => {
    const draw = () => {
      const layer = state.current;
      layer.frame = 0;
      const element = canvas.current;
      const ctx = element?.getContext("2d");
      if (!element || !ctx || !probe.current) return;
      const s = store.getState();
      const on = layerDraws(s);
      if (!on && layer.blank) return;
      const ratio = window.devicePixelRatio || 1;
      const size = { width: Math.round(s.width * ratio), height: Math.round(s.height * ratio) };
      if (element.width !== size.width || element.height !== size.height) Object.assign(element, size);
      ctx.setTransform(1, 0, 0, 1, 0, 0);
      ctx.clearRect(0, 0, size.width, size.height);
      layer.blank = !on;
      if (!on) return;
      layer.palette ??= new Palette(probe.current);
      const scene = world(s);
      const [x, y, zoom] = s.transform;
      // While the view moves, tiles are copied with the graph's origin on whole device pixels; a
      // still view is drawn where the editor has it.
      const moved = layer.last !== s.transform;
      layer.last = s.transform;
      const key = { world: scene, palette: layer.palette, zoom, ratio };
      const origin = { x: Math.round(x * ratio), y: Math.round(y * ratio) };
      if (layer.tiles.steady(key) && moved) {
        layer.tiles.draw(ctx, key, origin, size);
        return;
      }
      ctx.setTransform(ratio * zoom, 0, 0, ratio * zoom, x * ratio, y * ratio);
      drawScene(ctx, visibleScene(scene, viewRect(s.transform, s.width, s.height)), layer.palette);
      cancelIdle(layer.idle);
      const prepare = (deadline: IdleDeadline) => {
        if (!layer.tiles.prepare(key, origin, size, () => deadline.timeRemaining() > 2)) layer.idle = requestIdle(prepare);
      };
      layer.idle = requestIdle(prepare);
    };
    return () => {
      if (state.current.frame === 0) state.current.frame = requestAnimationFrame(draw);
    };
  }, [store, world]);
  // The palette follows the theme: its preset, and the document's theme and contrast attributes.
  useLayoutEffect(() => {
    state.current.palette = null;
  }, [preset]);
  useEffect(() => {
    const observer = new MutationObserver(() => {
      state.current.palette = null;
      schedule();
    });
    observer.observe(document.documentElement, { attributes: true });
    return () => observer.disconnect();
  }, [schedule]);
  useLayoutEffect(schedule, [schedule, nodes, edges, shapes]);
  useEffect(() => {
    // The layer follows the view and whether it draws; what it draws comes with its props.
    const unsubscribe = store.subscribe((s, before) => {
      const changed = s.transform !== before.transform || s.width !== before.width || s.height !== before.height || layerDraws(s) !== layerDraws(before);
      if (changed && (layerDraws(s) || !state.current.blank)) schedule();
    });
    return () => {
      unsubscribe();
      cancelAnimationFrame(state.current.frame);
      cancelIdle(state.current.idle);
      state.current.frame = 0;
    };
  }, [store, schedule]);

  // Far out the editor draws no cables: a click or double click on the bare pane that meets one is the cable's.
  const handlers = useSteadyHandlers({ onCableClick, onCableDoubleClick });
  useEffect(() => {
    const flow = canvas.current?.closest(".react-flow");
    if (!flow) return;
    const pick = (event: Event): string | undefined => {
      const s = store.getState();
      const { target, clientX, clientY } = event as MouseEvent;
      if (s.transform[2] >= FAR_ZOOM || !(target instanceof Element) || !target.classList.contains("react-flow__pane")) return undefined;
      const box = target.getBoundingClientRect();
      const [x, y, zoom] = s.transform;
      const cable = cableAt(world(s), { x: (clientX - box.x - x) / zoom, y: (clientY - box.y - y) / zoom });
      if (cable) event.stopPropagation();
      return cable?.id;
    };
    const click = (event: Event) => {
      const id = pick(event);
      if (id !== undefined) handlers.onCableClick(id, store.getState().multiSelectionActive);
    };
    const doubleClick = (event: Event) => {
      const id = pick(event);
      if (id !== undefined) handlers.onCableDoubleClick(id);
    };
    flow.addEventListener("click", click, true);
    flow.addEventListener("dblclick", doubleClick, true);
    return () => {
      flow.removeEventListener("click", click, true);
      flow.removeEventListener("dblclick", doubleClick, true);
    };
  }, [store, world, handlers]);

  return (
    <>
      <canvas ref={canvas} className="canvas-far-layer" aria-hidden="true" />
      <span ref={probe} className="canvas-far-probe" hidden />
    </>
  );
}

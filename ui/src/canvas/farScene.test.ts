import { describe, expect, it } from "vitest";
import { STANDARD_PRESET } from "./appearance";
import {
  cableAt,
  cableEnd,
  drawingRuns,
  farShape,
  farShapes,
  farWorld,
  isCovering,
  measuredShape,
  restingNodes,
  tileRange,
  viewRect,
  visibleScene,
  type NodeShape,
  type SceneNode,
} from "./farScene";
import type { CanvasEdge, CanvasNode } from "./graphMapping";
import { farLayout, nodeFace, type KnownNodeFace } from "./nodeFace";
import { testCatalog } from "./testCatalog";

const face = (kind: string) => nodeFace(kind, {}, testCatalog.byKind.get(kind), STANDARD_PRESET, new Set(), false) as KnownNodeFace;

const node = (id: string, kind: string, x: number, y: number, selected = false): CanvasNode => ({
  id,
  type: "strategy",
  position: { x, y },
  data: { kind, params: {} },
  selected,
});

const edge = (id: string, source: string, target: string, sourceHandle: string, targetHandle: string, selected = false): CanvasEdge => ({
  id,
  source,
  target,
  sourceHandle,
  targetHandle,
  type: "cable",
  style: { stroke: "var(--port-series)", strokeWidth: 1.6 },
  selected,
});

describe("far shape", () => {
  it("has the far face's box and puts the handles on its padding edge, where the editor ends cables at their outer edge", () => {
    const rsi = face("official.rsi@1");
    const layout = farLayout(rsi);
    const shape = farShape(rsi);
    expect(shape).toMatchObject({ width: 240, height: layout.minHeight, look: { radius: rsi.appearance.radius, bar: layout.bar, category: "indicator" } });
    const [input] = shape.targets;
    const [output] = shape.sources;
    // A 14 px handle centred 1 px in from each side, at the row centre below the 1 px top border.
    expect(input).toMatchObject({ id: "series", x: -6, y: 1 + layout.inputs[0] - 7, width: 14, height: 14, color: "var(--port-series)" });
    expect(output).toMatchObject({ id: "value", x: 232, y: 1 + layout.outputs[0] - 7 });
    expect(cableEnd({ x: 100, y: 50 }, input, "target")).toEqual({ x: 94, y: 51 + layout.inputs[0] });
    expect(cableEnd({ x: 100, y: 50 }, output, "source")).toEqual({ x: 346, y: 51 + layout.outputs[0] });
  });

  it("is worked out once per node data, and is null for a kind outside the catalog", () => {
    const shapes = farShapes(testCatalog, STANDARD_PRESET);
    const rsi = node("a", "official.rsi@1", 0, 0);
    expect(shapes(rsi)).toBe(shapes({ ...rsi, position: { x: 5, y: 5 } }));
    expect(shapes(node("b", "vendor.retired@3", 0, 0))).toBeNull();
  });

  it("of a measured node takes the editor's size and handles; an unmeasured one has none", () => {
    const anchor = { id: "out", x: 170, y: 20, width: 14, height: 14 };
    expect(measuredShape({ width: 180, height: 60 }, { source: [anchor], target: null })).toEqual({
      width: 180,
      height: 60,
      look: null,
      sources: [anchor],
      targets: [],
    });
    expect(measuredShape({ width: 180 }, undefined)).toBeNull();
    expect(measuredShape(undefined, undefined)).toBeNull();
  });
});

describe("far world", () => {
  const shapes = farShapes(testCatalog, STANDARD_PRESET);
  const nodes = [node("p", "official.price_series@1", 0, 0, true), node("r", "official.rsi@1", 300, 0), node("gone", "vendor.retired@3", 600, 0)];

  it("draws cables between known handles, selected ones wider, and the selected nodes last", () => {
    const world = farWorld(
      nodes,
      [
        edge("ok", "p", "r", "value", "series", true),
        edge("no such port", "p", "r", "value", "nope"),
        edge("unmeasured end", "r", "gone", "value", "in"),
        edge("first handle", "p", "r", "", ""),
      ],
      shapes,
    );
    expect(world.nodes.map((n) => n.id)).toEqual(["r", "p"]);
    expect(world.cables.map((c) => [c.id, c.width])).toEqual([
      ["ok", 2.6],
      ["first handle", 1.6],
    ]);
    const price = shapes(nodes[0])!;
    const rsi = shapes(nodes[1])!;
    expect(world.cables[0].curve.from).toEqual(cableEnd({ x: 0, y: 0 }, price.sources[0], "source"));
    expect(world.cables[0].curve.to).toEqual(cableEnd({ x: 300, y: 0 }, rsi.targets[0], "target"));
    expect(world.cables[0].stroke).toBe("var(--port-series)");
  });

  it("keeps only what meets the view, handles and cable bends included", () => {
    const world = farWorld(nodes, [edge("ok", "p", "r", "value", "series")], shapes);
    const seen = (x: number, y: number, width: number, height: number) => {
      const scene = visibleScene(world, { x, y, width, height });
      return [...scene.nodes.map((n) => n.id), ...scene.cables.map((c) => c.id)];
    };
    expect(seen(-100, -100, 1000, 400)).toEqual(["r", "p", "ok"]);
    // Left of the RSI's box, over its input handle and the cable's end.
    expect(seen(290, 0, 8, 200)).toEqual(["r", "ok"]);
    expect(seen(246, 300, 50, 50)).toEqual([]);
    expect(seen(-500, -500, 100, 100)).toEqual([]);
  });

  it("gives the pointer the topmost cable within reach of its line", () => {
    const cables = [edge("low", "p", "r", "value", "series"), edge("high", "p", "r", "value", "series", true)];
    const world = farWorld(nodes, cables, shapes);
    const { from, to } = world.cables[0].curve;
    // The curve's middle lies halfway between its ends; the selected cable is 2.6 units wide.
    const middle = { x: (from.x + to.x) / 2, y: (from.y + to.y) / 2 };
    const picked = (dx: number, dy: number, scene = world) => cableAt(scene, { x: middle.x + dx, y: middle.y + dy })?.id;
    expect([picked(0, 0), picked(0, 11), picked(0, -11.2), picked(0, 11.4), picked(0, 40)]).toEqual(["high", "high", "high", undefined, undefined]);
    expect(picked(0, 10, farWorld(nodes, cables.slice(0, 1), shapes))).toBe("low");
    expect(picked(0, 10.9, farWorld(nodes, cables.slice(0, 1), shapes))).toBeUndefined();
    expect(cableAt(world, { x: from.x + 2, y: from.y })?.id).toBe("high");
  });

  it("maps the editor's transform to the part of the graph in view", () => {
    expect(viewRect([40, -100, 0.2], 500, 300)).toEqual({ x: -200, y: 500, width: 2500, height: 1500 });
  });
});

describe("drawing by passes", () => {
  const shape: NodeShape = { width: 100, height: 50, look: null, sources: [], targets: [] };
  const at = (id: string, x: number, y: number): SceneNode => ({ id, x, y, shape, selected: false, bounds: { x, y, width: 100, height: 50 } });

  it.each([
    ["apart: one run", [at("a", 0, 0), at("b", 200, 0), at("c", 0, 100)], [["a", "b", "c"]]],
    ["one over another: a new run, so the later one covers it", [at("a", 0, 0), at("b", 50, 20), at("c", 300, 0)], [["a"], ["b", "c"]]],
    ["side by side, touching: one run", [at("a", 0, 0), at("b", 100, 0)], [["a", "b"]]],
  ])("%s", (_, nodes, runs) => {
    expect(drawingRuns(nodes).map((run) => run.map((n) => n.id))).toEqual(runs);
  });
});

describe("tiles", () => {
  it.each([
    ["aligned", 0, 512, [0, 1]],
    ["shifted right: the tile left of the origin shows", 10, 512, [-1, 0, 1]],
    ["scrolled far right", -300, 512, [1, 2, 3]],
    ["ending on a tile's edge", -256, 256, [1]],
    ["nothing to cover", 0, 0, []],
  ])("%s", (_, origin, size, range) => {
    expect(tileRange(origin, size, 256)).toEqual(range);
  });
});

describe("resting nodes", () => {
  const nodes = ["a", "b", "c", "d", "e"].map((id, i) => node(id, "official.rsi@1", i * 300, 0));
  const box: NodeShape = { width: 240, height: 100, look: null, sources: [], targets: [] };
  const shapeOf = (n: CanvasNode) => (n.id === "x" ? null : box);
  const left = { x: 0, y: 0, width: 700, height: 200 };
  const right = { x: 300, y: 0, width: 1000, height: 200 };
  const mounted = (list: CanvasNode[]) => list.filter((n) => !n.hidden).map((n) => n.id);

  it("are the model's own within the view and hidden copies outside it, known as the layer's cover", () => {
    const resting = restingNodes(nodes, shapeOf, { view: left, before: null, shown: null });
    expect(mounted(resting)).toEqual(["a", "b", "c"]);
    expect(resting.slice(0, 3).every((n, i) => n === nodes[i])).toBe(true);
    expect(resting[3]).toEqual({ ...nodes[3], hidden: true });
    expect(nodes.every((n) => n.hidden === undefined)).toBe(true);
    expect([isCovering(resting), isCovering(nodes)]).toEqual([true, false]);
    // The next rest gets the same copies, which the editor takes as unchanged nodes.
    expect(restingNodes(nodes, shapeOf, { view: { ...left, y: 400 }, before: null, shown: null })[3]).toBe(resting[3]);
    // A node's handles and selection ring reach 7 units past its box: a view that starts 5 units right of it still shows them.
    expect(mounted(restingNodes(nodes, shapeOf, { view: { ...left, x: 245, width: 600 }, before: null, shown: null }))).toEqual(["a", "b", "c"]);
  });

  it("that came into view come back a part at a time", () => {
    const parts = [1, 2, 3, null].map((shown) => restingNodes(nodes, shapeOf, { view: right, before: left, shown }));
    expect(parts.map(mounted)).toEqual([
      ["b", "c", "e"],
      ["b", "c", "e"],
      ["b", "c", "e"],
      ["b", "c", "d", "e"],
    ]);
    // Without a view before (a move that began before the last one's nodes were all back), all come back in parts.
    expect(mounted(restingNodes(nodes, shapeOf, { view: right, before: null, shown: 2 }))).toEqual(["b", "e"]);
  });

  it("include a node that has no shape yet wherever it lies", () => {
    const far = node("x", "gone.kind@1", 9000, 9000);
    expect(mounted(restingNodes([...nodes, far], shapeOf, { view: left, before: null, shown: null }))).toEqual(["a", "b", "c", "x"]);
  });
});

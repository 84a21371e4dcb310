import { expect, it } from "vitest";
import type { GraphEdge, GraphNode } from "../shared/graphDocument";
import { mergeTranslatedGraph } from "./mergeTranslatedGraph";

const node = (id: string, x: number): GraphNode => ({ id, kind: "math.add@1", x, y: 10, params: { a: 1, levels: [30, 70] } });
const edge = (id: string, source: string, target: string): GraphEdge => ({
  id,
  source,
  sourcePort: "out",
  target,
  targetPort: "in",
});

it("appends the translated graph with new ids, right of the current nodes, keeping only its inner edges", () => {
  let n = 0;
  const translated = { nodes: [node("t1", 0), node("t2", 200)], edges: [edge("e1", "t1", "t2"), edge("e2", "t1", "elsewhere")] };
  const current = { nodes: [node("c1", 40), node("c2", 500)], edges: [edge("c", "c1", "c2")] };
  const merged = mergeTranslatedGraph(translated, current, () => `n${++n}`);
  expect(merged.nodes.map((x) => [x.id, x.x])).toEqual([
    ["c1", 40],
    ["c2", 500],
    ["n1", 820],
    ["n2", 1020],
  ]);
  expect(merged.nodes[2].params).toEqual(translated.nodes[0].params);
  expect(merged.nodes[2].params.levels).not.toBe(translated.nodes[0].params.levels);
  expect(merged.edges.map((e) => [e.id, e.source, e.target])).toEqual([
    ["c", "c1", "c2"],
    ["n3", "n1", "n2"],
  ]);
  expect(mergeTranslatedGraph(translated, { nodes: [], edges: [] }, () => "x").nodes[0].x).toBe(0);
});

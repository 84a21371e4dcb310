import { describe, expect, it } from "vitest";
import type { GraphDocument } from "../shared/graphDocument";
import { hasLongEntry, higherTimeframes, timeframeAnalysis, timeframeCheck } from "./timeframes";

const node = (kind: string, timeframe?: unknown, id = `${kind}-${String(timeframe)}`) => ({
  id,
  kind,
  x: 0,
  y: 0,
  params: timeframe === undefined ? {} : { timeframe },
});
const graph = (...nodes: ReturnType<typeof node>[]): GraphDocument => ({
  formatVersion: 1,
  nodes,
  edges: [],
  viewport: { x: 0, y: 0, zoom: 1 },
});
const PRICE = "official.price_series@1";
const CANDLES = "official.candles@1";
const TO_TF = "official.to_timeframe@1";
const CANDLES_TO_TF = "official.candles_to_timeframe@1";

describe("timeframeAnalysis and timeframeCheck", () => {
  it.each([
    ["no source node", graph(), "1m", { fixed: null, conflict: false, ceiling: null, fixedBy: "Price Series" }, null],
    [
      "Price Series on 4h, Candles on 1h",
      graph(node(PRICE, "4h"), node(CANDLES, "1h")),
      "4h",
      { fixed: null, conflict: true, ceiling: null, fixedBy: "Price Series and Candles" },
      "Price Series and Candles nodes are fixed to different timeframes. Use one timeframe, or From run.",
    ],
    [
      "both on 4h, run on 1h",
      graph(node(PRICE, "4h"), node(CANDLES, "4h")),
      "1h",
      { fixed: "4h", conflict: false, ceiling: null, fixedBy: "Price Series and Candles" },
      "This strategy's Price Series and Candles are fixed to 4h. Run it on 4h.",
    ],
    [
      "Price Series alone on 4h",
      graph(node(PRICE, "4h")),
      "1h",
      { fixed: "4h", fixedBy: "Price Series" },
      "This strategy's Price Series is fixed to 4h. Run it on 4h.",
    ],
    ["Candles alone, run on its interval", graph(node(CANDLES, "1d")), "1d", { fixed: "1d", fixedBy: "Candles" }, null],
    [
      "an invalid source timeframe (From run) fixes nothing",
      graph(node(PRICE, "run"), node(CANDLES, 60)),
      "5m",
      { fixed: null, conflict: false, fixedBy: "Price Series" },
      null,
    ],
    [
      "a conversion without a valid timeframe counts as 1d",
      graph(node(TO_TF, "2h"), node(CANDLES_TO_TF, "4h")),
      "1d",
      { ceiling: "4h" },
      "This strategy uses a 4h timeframe node. Run it on 4h or lower.",
    ],
    ["the ceiling itself may be run on", graph(node(TO_TF)), "1d", { ceiling: "1d" }, null],
  ] as const)("%s", (_, g, interval, facts, problem) => {
    const analysis = timeframeAnalysis(g);
    expect(analysis).toMatchObject(facts);
    expect(timeframeCheck(analysis, interval)).toBe(problem);
  });
});

it("higherTimeframes lists the conversions above the run's interval, longest first", () => {
  const g = graph(node(TO_TF, "4h"), node(CANDLES_TO_TF), node(TO_TF, "15m"), node(TO_TF, "4h", "again"), node(TO_TF, "2h"));
  expect(higherTimeframes(g, 3600)).toEqual([
    { name: "1d", seconds: 86400 },
    { name: "4h", seconds: 14400 },
  ]);
  expect(higherTimeframes(g, 86400)).toEqual([]);
});

it("hasLongEntry looks for the Long entry kind", () => {
  expect(hasLongEntry(graph(node("strategy.long_exit@1")))).toBe(false);
  expect(hasLongEntry(graph(node("strategy.long_entry@1")))).toBe(true);
});

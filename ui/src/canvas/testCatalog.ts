// A small node catalog in the form `catalog_get` answers, for the canvas's tests.
import { canvasCatalog } from "./catalogView";
import type { GraphDocument, GraphEdge, GraphNode } from "../shared/graphDocument";

const series = (id: string, optional = false) => ({ id, label: id, type: "series", ...(optional ? { optional } : {}) });
const period = (def: number) => ({ id: "period", label: "Period", type: "number", default: def, min: 1, max: 100000, step: 1 });

export const catalogAnswer = {
  version: 1,
  categories: [
    { id: "data", label: "Data and prototypes" },
    { id: "operation", label: "Operations" },
    { id: "indicator", label: "Indicators" },
    { id: "logic", label: "Conditions" },
    { id: "timeframe", label: "Time and timeframes" },
    { id: "simulation", label: "Backtest" },
  ],
  groups: ["Moving averages", "Trend", "Momentum and oscillators"],
  nodes: [
    { kind: "prototype.basic@1", label: "Prototype", description: "A placeholder node.", category: "data", params: [], inputs: [series("input")], outputs: [series("output")] },
    {
      kind: "market.symbol_reference@1",
      label: "Market symbol",
      description: "An instrument identity.",
      category: "data",
      executable: false,
      marketReference: true,
      hiddenFromLibrary: true,
      params: [],
      inputs: [],
      outputs: [],
    },
    {
      kind: "official.price_series@1",
      label: "Price Series",
      description: "Closing prices.",
      category: "data",
      group: null,
      executable: true,
      params: [{ id: "instrument", label: "Sample instrument", type: "choice", default: "SAMPLE:ALPHA", options: [["SAMPLE:ALPHA", "Sample Alpha"], ["SAMPLE:BETA", "Sample Beta"]] }],
      inputs: [],
      outputs: [{ id: "value", label: "value", type: "series" }],
      documentation: { formula: "Closing prices.", warmup: "None.", missing: "Propagates.", example: "10, 11, 13" },
      preview: { kind: "series", bounds: null },
    },
    { kind: "official.candles@1", label: "Candles", description: "Candles of the run.", category: "data", executable: true, params: [], inputs: [], outputs: [{ id: "value", label: "value", type: "candles" }] },
    {
      kind: "official.world_series@1",
      label: "World data series",
      description: "An official series.",
      category: "data",
      executable: true,
      params: [],
      inputs: [series("series", true)],
      outputs: [series("value")],
    },
    { kind: "official.add@1", label: "Add", description: "Left plus right.", category: "operation", executable: true, params: [], inputs: [series("left"), series("right")], outputs: [series("value")] },
    {
      kind: "official.rsi@1",
      label: "RSI",
      description: "Relative strength.",
      category: "indicator",
      group: "Momentum and oscillators",
      executable: true,
      params: [period(14)],
      inputs: [series("series")],
      outputs: [series("value")],
      preview: { kind: "series", bounds: [0, 100] },
    },
    { kind: "official.sma@1", label: "Simple Moving Average", description: "Mean of a window.", category: "indicator", group: "Moving averages", executable: true, params: [period(20)], inputs: [series("series")], outputs: [series("value")] },
    { kind: "official.ema@1", label: "Exponential Moving Average", description: "Weighted mean.", category: "indicator", group: "Moving averages", executable: true, params: [period(20)], inputs: [series("series")], outputs: [series("value")] },
    { kind: "official.atr@1", label: "Average True Range", description: "Range of candles.", category: "indicator", group: "Volatility", executable: true, params: [period(14)], inputs: [{ id: "candles", label: "candles", type: "candles" }], outputs: [series("value")] },
    { kind: "official.kama@1", label: "Kaufman Adaptive", description: "An adaptive moving AVERAGE.", category: "indicator", group: "Moving averages", executable: true, params: [], inputs: [series("series")], outputs: [series("value")] },
    {
      kind: "official.compare@1",
      label: "Compare",
      description: "Left against right.",
      category: "logic",
      executable: true,
      params: [{ id: "operator", label: "Operator", type: "choice", default: "gt", options: [["gt", "Greater than (>)"], ["lt", "Less than (<)"]] }],
      inputs: [series("left"), series("right")],
      outputs: [{ id: "value", label: "value", type: "condition" }],
    },
    {
      kind: "strategy.long_entry@1",
      label: "Long entry",
      description: "Buys at the next open.",
      category: "simulation",
      executable: true,
      params: [],
      inputs: [{ id: "signal", label: "condition", type: "condition" }, series("stop"), series("target")],
      outputs: [],
    },
  ],
};

export const testCatalog = canvasCatalog(catalogAnswer);

export const graphNode = (id: string, kind: string, x = 0, y = 0, params: Record<string, unknown> = {}): GraphNode => ({ id, kind, x, y, params });

export const graphEdge = (id: string, source: string, sourcePort: string, target: string, targetPort: string): GraphEdge => ({
  id,
  source,
  sourcePort,
  target,
  targetPort,
});

export const documentOf = (nodes: GraphNode[], edges: GraphEdge[] = []): GraphDocument => ({
  formatVersion: 1,
  nodes,
  edges,
  viewport: { x: 0, y: 0, zoom: 1 },
});

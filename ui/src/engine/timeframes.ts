// What a strategy graph says about the interval it can run on.
import type { GraphDocument, GraphNode } from "../shared/graphDocument";
import { isRunInterval, longEntryKind, runIntervals, secondsOf, type RunInterval } from "./runLimits";

export type FixedBy = "Price Series" | "Candles" | "Price Series and Candles";

export interface TimeframeFacts {
  /** The one interval the source nodes fix, or null. */
  fixed: string | null;
  /** Source nodes fix more than one interval. */
  conflict: boolean;
  /** The finest timeframe a conversion node converts to, or null. */
  ceiling: string | null;
  fixedBy: FixedBy;
}

const PRICE_SERIES = "official.price_series@1";
const CANDLES = "official.candles@1";
const CONVERSIONS = new Set(["official.to_timeframe@1", "official.candles_to_timeframe@1"]);
const CONVERSION_DEFAULT = "1d";

const timeframeOf = (node: GraphNode): unknown => node.params?.timeframe;

export const hasLongEntry = (graph: GraphDocument): boolean => graph.nodes.some((n) => n.kind === longEntryKind);

export function timeframeAnalysis(graph: GraphDocument): TimeframeFacts {
  const fixedList: string[] = [];
  let priceSeries = false;
  let candles = false;
  let ceiling: string | null = null;
  for (const node of graph.nodes) {
    const timeframe = timeframeOf(node);
    if (node.kind === PRICE_SERIES || node.kind === CANDLES) {
      if (!isRunInterval(timeframe)) continue;
      if (node.kind === PRICE_SERIES) priceSeries = true;
      else candles = true;
      if (!fixedList.includes(timeframe)) fixedList.push(timeframe);
    } else if (CONVERSIONS.has(node.kind)) {
      const target = isRunInterval(timeframe) ? timeframe : CONVERSION_DEFAULT;
      if (ceiling === null || secondsOf(target) < secondsOf(ceiling)) ceiling = target;
    }
  }
  return {
    fixed: fixedList.length === 1 ? fixedList[0] : null,
    conflict: fixedList.length > 1,
    ceiling,
    fixedBy: priceSeries && candles ? "Price Series and Candles" : candles ? "Candles" : "Price Series",
  };
}

/** Why the graph cannot run on the interval, or null. */
export function timeframeCheck(facts: TimeframeFacts, interval: string): string | null {
  if (facts.conflict) {
    return "Price Series and Candles nodes are fixed to different timeframes. Use one timeframe, or From run.";
  }
  if (facts.fixed !== null && facts.fixed !== interval) {
    const verb = facts.fixedBy === "Price Series" ? "is" : "are";
    return `This strategy's ${facts.fixedBy} ${verb} fixed to ${facts.fixed}. Run it on ${facts.fixed}.`;
  }
  if (facts.ceiling !== null && secondsOf(facts.ceiling) < secondsOf(interval)) {
    return `This strategy uses a ${facts.ceiling} timeframe node. Run it on ${facts.ceiling} or lower.`;
  }
  return null;
}

/** The intervals above the run's that conversion nodes convert to, longest first. */
export function higherTimeframes(graph: GraphDocument, runSeconds: number): RunInterval[] {
  const targets = new Set(
    graph.nodes.filter((n) => CONVERSIONS.has(n.kind)).map((n) => {
      const timeframe = timeframeOf(n);
      return typeof timeframe === "string" ? timeframe : CONVERSION_DEFAULT;
    }),
  );
  return runIntervals
    .filter((i) => targets.has(i.name) && i.seconds > runSeconds)
    .sort((a, b) => b.seconds - a.seconds)
    .map((i) => ({ ...i }));
}

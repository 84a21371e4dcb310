// The blocks each market mode offers, the two boards' specs and default layouts, and their stores.
import { readJson, readText } from "../../shell/storage";
import { evenChain, type BlockBoard, type BlockNode, type BoardSpec } from "../board/blockBoard";
import { createBoardStore, type BoardStore } from "../board/boardStore";
import type { ChartInterval } from "../marketTypes";
import { isChartInterval, isPairSymbol } from "../pairSymbol";
import type { MarketMode } from "./marketMode";

export interface CatalogBlock {
  id: string;
  label: string;
}

export const pairsBlocks: readonly CatalogBlock[] = [
  { id: "quote", label: "Price" },
  { id: "returns", label: "Returns" },
  { id: "balance", label: "Up and down" },
  { id: "distribution", label: "Distribution" },
  { id: "risk", label: "Risk" },
  { id: "range", label: "Range" },
  { id: "candles", label: "Candles" },
  { id: "volume", label: "Volume" },
  { id: "averages", label: "Averages" },
  { id: "last", label: "Last candle" },
];

export const worldBlocks: readonly CatalogBlock[] = [
  { id: "quote", label: "Last value" },
  { id: "figures", label: "Figures" },
  { id: "source", label: "Source" },
  { id: "values", label: "Values" },
  { id: "changes", label: "Changes" },
];

export const catalogOf = (mode: MarketMode): readonly CatalogBlock[] => (mode === "pairs" ? pairsBlocks : worldBlocks);

/** A World series id: 1 to 160 characters without control characters. */
export const isWorldItem = (text: string): boolean => text.length >= 1 && text.length <= 160 && !/[\u0000-\u001f]/.test(text);

export const pairsSpec: BoardSpec = { blocks: pairsBlocks.map((b) => b.id), isItem: isPairSymbol, isInterval: isChartInterval };
export const worldSpec: BoardSpec = { blocks: worldBlocks.map((b) => b.id), isItem: isWorldItem };

export const CHART_KEY = "velmar.market.chart.v1";
export const WORLD_SERIES_KEY = "velmar.market.world.v1";
export const calendarTopic = "Calendar";

export interface MarketChartState {
  symbol: string;
  interval: ChartInterval;
}

/** The stored current pair and interval; BTCUSDT and 1d stand in for what is missing or invalid. */
export function readChartState(): MarketChartState {
  const value = readJson(CHART_KEY);
  const record = typeof value === "object" && value !== null && !Array.isArray(value) ? (value as Record<string, unknown>) : {};
  return {
    symbol: isPairSymbol(record.symbol) ? record.symbol : "BTCUSDT",
    interval: isChartInterval(record.interval) ? record.interval : "1d",
  };
}

const block = (id: string): BlockNode => ({ type: "block", id });

/** The pairs board a new user sees: the price band, the chart with returns, balance and distribution, and a row of figures. */
export function defaultPairsBoard(symbol: string, interval: string): BlockBoard {
  const top: BlockNode = {
    type: "split",
    direction: "row",
    ratio: 0.76,
    a: { type: "chart", id: "c1", item: symbol, interval },
    b: evenChain("column", ["returns", "balance", "distribution"].map(block)),
  };
  const figures = evenChain("row", ["risk", "range", "candles", "volume", "averages", "last"].map(block));
  return {
    root: { type: "split", direction: "column", ratio: 0.21, fit: "a", a: block("quote"), b: { type: "split", direction: "column", ratio: 0.62, a: top, b: figures } },
    active: "c1",
  };
}

/** The World data board a new user sees, with the stored series in its chart unless it is the calendar. */
export function defaultWorldBoard(series: string | null): BlockBoard {
  const item = series !== null && isWorldItem(series) && series !== calendarTopic ? series : null;
  const left: BlockNode = { type: "split", direction: "column", ratio: 0.72, a: { type: "chart", id: "c1", item }, b: block("changes") };
  return {
    root: {
      type: "split",
      direction: "column",
      ratio: 0.2,
      fit: "a",
      a: block("quote"),
      b: { type: "split", direction: "row", ratio: 0.68, a: left, b: evenChain("column", ["figures", "source", "values"].map(block)) },
    },
    active: "c1",
  };
}

export const pairsBoardStore: BoardStore = createBoardStore("velmar.market.blocks.pairs.v1", pairsSpec, () => {
  const { symbol, interval } = readChartState();
  return defaultPairsBoard(symbol, interval);
});

export const worldBoardStore: BoardStore = createBoardStore("velmar.market.blocks.world.v1", worldSpec, () =>
  defaultWorldBoard(readText(WORLD_SERIES_KEY)),
);

export const boardStoreOf = (mode: MarketMode): BoardStore => (mode === "pairs" ? pairsBoardStore : worldBoardStore);

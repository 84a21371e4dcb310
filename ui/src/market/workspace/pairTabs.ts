// The open pair tabs and the current pair and interval of the Market workspace, kept together in
// browser storage.
import { writeJson, readText } from "../../shell/storage";
import { charts, type BlockBoard } from "../board/blockBoard";
import { CHART_KEY, type MarketChartState } from "../catalog/blockCatalog";
import { isPairSymbol } from "../pairSymbol";
import { addTab, keepTabs, readTabs } from "../widgets/terminalTabs";

export const TABS_KEY = "velmar.market.pairs.tabs.v1";
export const maxPairTabs = 10;

/** The stored tabs that are valid symbols, the last ten, with the current symbol added. */
export function readPairTabs(current: string): readonly string[] {
  const stored = keepTabs(readTabs(readText(TABS_KEY), maxPairTabs), isPairSymbol);
  return addTab(stored, current, maxPairTabs);
}

/** The tabs with the symbol added; past ten, the oldest tab that no chart of the board shows goes first. */
export function addPairTab(tabs: readonly string[], symbol: string, board: BlockBoard): readonly string[] {
  const shown = new Set(charts(board).map((c) => c.item));
  return addTab(tabs, symbol, maxPairTabs, (id) => shown.has(id));
}

/** Which way the view slides in when `to` becomes current: the sign of its place after the current one's, 0 without a move. */
export function entranceDirection(tabs: readonly string[], from: string, to: string): number {
  const before = tabs.indexOf(from);
  if (from === to || before < 0) return 0;
  return Math.sign(tabs.indexOf(to) - before);
}

export function writeWorkspace(state: MarketChartState, tabs: readonly string[]): void {
  writeJson(CHART_KEY, { symbol: state.symbol, interval: state.interval });
  writeJson(TABS_KEY, tabs);
}

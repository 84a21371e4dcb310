// The run report fixtures made by the real core (ui/e2e/makeReportFixtures.mjs writes them); each
// call reads a fresh copy that a test may change.
import { readFileSync } from "node:fs";
import type { BacktestRun, ReplayReport, ReportTrade } from "../runReport";

export interface ReplayFixture {
  trade: ReportTrade;
  replay: ReplayReport;
}

const read = <T>(name: string): T => JSON.parse(readFileSync(new URL(`./${name}.json`, import.meta.url), "utf8")) as T;

/** A backtest with a 30 % held-out part, tries and the event context the core writes without World data. */
export const backtestRun = () => read<BacktestRun>("backtest");
/** An ablation of the same strategy on the whole data. */
export const ablationRun = () => read<BacktestRun>("ablation");
export const signalReplay = () => read<ReplayFixture>("replay-signal");
export const stopReplay = () => read<ReplayFixture>("replay-stop");
export const noGraphReplay = () => read<ReplayFixture>("replay-no-graph");

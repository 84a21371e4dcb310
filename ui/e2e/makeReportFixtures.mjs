// Writes the run report fixtures of the page's tests from the real core: starts velmar-page-host on
// a temporary folder, imports the synthetic dataset, runs a backtest with a held-out part, an
// ablation and three replays, and stores each answer as JSON under ui/src/engine/testdata/.
//
//   node ui/e2e/makeReportFixtures.mjs      (after a build; VELMAR_PAGE_HOST names another host)
import { mkdirSync, writeFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { coreCaller, syntheticCsv, syntheticFileName, syntheticGraph, syntheticSettings, syntheticSpec } from "./coreCalls.mjs";
import { startPageHost } from "./pageHost.mjs";

const OUT = fileURLToPath(new URL("../src/engine/testdata/", import.meta.url));
const STRATEGY = "fixture-strategy";

function write(name, value) {
  writeFileSync(`${OUT}${name}.json`, `${JSON.stringify(value)}\n`);
  console.log(`${name}.json`);
}

const host = await startPageHost();
try {
  const call = coreCaller(host.url);
  mkdirSync(OUT, { recursive: true });
  const dataset = await call("dataset_import", { csv: syntheticCsv(), fileName: syntheticFileName, spec: syntheticSpec });
  const graph = syntheticGraph();

  const backtest = await call("strategy_backtest_csv", {
    graph,
    datasetId: dataset.id,
    settings: syntheticSettings(30),
    strategyId: STRATEGY,
  });
  write("backtest", backtest);

  const ablation = await call("strategy_ablation_csv", {
    graph,
    datasetId: dataset.id,
    settings: syntheticSettings(0),
    strategyId: STRATEGY,
  });
  write("ablation", ablation);

  const replayOf = (trade, withGraph = true) =>
    call("strategy_trade_replay", {
      graph: withGraph ? graph : null,
      world: null,
      datasetId: dataset.id,
      entryBar: trade.entryBar,
      exitBar: trade.exitBar,
      exitReason: trade.exitReason,
    });
  const trades = ablation.trades;
  const signalTrade = trades.find((t) => t.exitReason === "signal");
  const stopTrade = trades.find((t) => t.exitReason === "stop_loss");
  if (!signalTrade || !stopTrade) throw new Error("the synthetic strategy made no signal exit or no stop exit");
  write("replay-signal", { trade: signalTrade, replay: await replayOf(signalTrade) });
  write("replay-stop", { trade: stopTrade, replay: await replayOf(stopTrade) });
  write("replay-no-graph", { trade: signalTrade, replay: await replayOf(signalTrade, false) });
} finally {
  await host.close();
}

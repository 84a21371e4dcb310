// World data in runs through the real core: velmar-page-host pointed at the loopback fake of the
// snapshot service, a backtest of a strategy that reads the 10-year Treasury yield, its values
// placed from when they were published, its announced-events context, and the Engine's World data
// and events cards drawn from that real report.
import assert from "node:assert/strict";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { coreCaller, syntheticCsv, syntheticFileName, syntheticGraph, syntheticSettings, syntheticSpec } from "./coreCalls.mjs";
import { startFakeSnapshot } from "./fakeSnapshot.mjs";
import { RESULTS, openApp, waitForFrame } from "./page.mjs";
import { startPageHost } from "./pageHost.mjs";

const HOUR = 3_600_000;
const DAY = 24 * HOUR;
// The synthetic candles begin on Friday 2024-03-01 00:00 UTC.
const FRIDAY = Date.UTC(2024, 2, 1);
const MONDAY = Date.UTC(2024, 2, 4);
const TREASURY_RULE =
  "The US Treasury publishes each day's yields after the US close. VELMAR uses a day's value from 12:00 UTC the next day.";

let snapshot;
let host;
let call;
before(async () => {
  snapshot = await startFakeSnapshot();
  host = await startPageHost({ args: snapshot.serviceArgs });
  call = coreCaller(host.url);
});
after(async () => {
  await host.close();
  await snapshot.close();
});

/** The synthetic strategy, entering only while the 10-year yield is above 3.5 %. */
function yieldGraph() {
  const graph = syntheticGraph();
  graph.nodes.push(
    { id: "yield", kind: "official.world_series@1", x: 200, y: 200, params: { series: "treasury.par.10y" } },
    { id: "yieldUp", kind: "official.compare_level@1", x: 400, y: 200, params: { operator: "gt", level: 3.5 } },
    { id: "all", kind: "official.and@1", x: 700, y: 200, params: {} },
  );
  graph.edges = graph.edges.filter((e) => !(e.source === "both" && e.target === "entry"));
  const edge = (source, target, targetPort) => ({ id: `${source}-${target}`, source, sourcePort: "value", target, targetPort });
  graph.edges.push(edge("yield", "yieldUp", "series"), edge("both", "all", "left"), edge("yieldUp", "all", "right"), edge("all", "entry", "signal"));
  return graph;
}

test("a backtest reading the 10-year yield places each value from when it was published and covers the calendar", async () => {
  const dataset = await call("dataset_import", { csv: syntheticCsv(), fileName: syntheticFileName, spec: syntheticSpec });
  const graph = yieldGraph();
  const report = await call("strategy_backtest_csv", { graph, datasetId: dataset.id, settings: syntheticSettings(0) });
  assert.equal((await snapshot.requests()).length, 1, "one download serves the calendar and the series");

  assert.equal(report.eventContext.status, "covered");
  assert.ok(report.eventContext.events > 0, "announced events fell inside the run");
  const [series] = report.worldData.series;
  assert.equal(series.id, "treasury.par.10y");
  assert.equal(series.rule, TREASURY_RULE);
  assert.equal(series.sourceName, "US Treasury");
  assert.equal(series.points[0][0], FRIDAY - 2 * DAY, "from Wednesday's value, the one in force at the first close");
  assert.equal(report.worldData.source, "VELMAR World data (127.0.0.1), official sources, signed by VELMAR's collector");

  const world = await call("world_data", { refresh: false });
  const published = (day) => world.series.find((s) => s.id === "treasury.par.10y").points.find((p) => p.time === day).value;
  const calculation = await call("strategy_run_csv", { graph, datasetId: dataset.id });
  const values = calculation.outputs.find((o) => o.nodeId === "yield").values;
  const closingAt = (time) => values[calculation.timestamps.indexOf(time - HOUR)];
  assert.equal(closingAt(MONDAY + DAY + 11 * HOUR), published(FRIDAY), "Monday's yield is not public before Tuesday 12:00");
  assert.equal(closingAt(MONDAY + DAY + 12 * HOUR), published(MONDAY));
  assert.equal(closingAt(FRIDAY + HOUR), published(FRIDAY - 2 * DAY), "the first candle sees Wednesday's");
  assert.equal((await snapshot.requests()).length, 1, "later runs reuse the snapshot within the hour");

  // The Engine panel restores this run and draws its cards from the real report.
  const environment = await call("explorer_create", { parent: null, kind: "environment", name: "Yield dip" });
  await call("environment_save", { id: environment.id, graph });
  const stored = await call("strategy_backtest_csv", { graph, datasetId: dataset.id, settings: syntheticSettings(0), strategyId: environment.id });
  process.env.VELMAR_PAGE_URL = host.url;
  let app;
  try {
    app = await openApp();
  } finally {
    delete process.env.VELMAR_PAGE_URL;
  }
  try {
    const { page } = app;
    await page.evaluate(
      ([id, runId]) => localStorage.setItem("velmar.engine.v1", JSON.stringify({ formatVersion: 1, environments: { [id]: { backtestRunId: runId } } })),
      [environment.id, stored.runId],
    );
    await page.reload();
    await waitForFrame(page);
    await page.getByRole("tree", { name: "Folders and environments" }).getByRole("treeitem", { name: "Yield dip" }).click();
    if (!(await page.getByRole("region", { name: "Verdict" }).isVisible())) await page.keyboard.press("Control+j");
    await page.getByRole("region", { name: "Verdict" }).waitFor();
    await page.getByRole("button", { name: "Maximize Engine" }).click();

    const worldCard = page.getByRole("region", { name: "World data used" });
    await worldCard.scrollIntoViewIfNeeded();
    const worldText = await worldCard.innerText();
    assert.ok(
      worldText.includes(`US Treasury yield, 10 years, in Percent a year, par yield, from US Treasury (Public domain (made-up test data)). ${TREASURY_RULE}`),
      worldText,
    );
    assert.match(worldText, new RegExp(`${series.points.length} values in reach of these candles, collected until `));
    assert.match(worldText, /World data snapshot of .*, SHA-256 [0-9a-f]{16}/);
    await worldCard.screenshot({ path: join(RESULTS, "world-data-used-card.png") });

    const eventsCard = page.getByRole("region", { name: "Around announced events" });
    await eventsCard.scrollIntoViewIfNeeded();
    const eventsText = await eventsCard.innerText();
    assert.match(eventsText, new RegExp(`${report.eventContext.events} announced events fell inside this run: .*FOMC statement`));
    assert.match(eventsText, /Calendar from VELMAR World data \(127\.0\.0\.1\), official sources, signed by VELMAR's collector, snapshot of /);
    assert.doesNotMatch(eventsText, /No World data snapshot/);
    await eventsCard.screenshot({ path: join(RESULTS, "world-data-events-card.png") });
    assert.deepEqual(app.policyErrors, [], "no content security policy violation");
  } finally {
    await app.close();
  }
});

// A run of the real core in the Engine panel and as an exported HTML report opened in chromium.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { pathToFileURL, fileURLToPath } from "node:url";
import { after, afterEach, before, test } from "node:test";
import { createServer } from "vite";
import { coreCaller, syntheticCsv, syntheticFileName, syntheticGraph, syntheticSettings, syntheticSpec } from "./coreCalls.mjs";
import { RESULTS, openApp, waitForFrame } from "./page.mjs";

const UI = fileURLToPath(new URL("..", import.meta.url));
let vite;
before(async () => {
  vite = await createServer({ root: UI, configFile: join(UI, "vite.config.ts"), server: { middlewareMode: true }, appType: "custom", logLevel: "silent" });
});
after(async () => {
  await vite.close();
});

let app;
afterEach(async () => {
  assert.deepEqual(app.policyErrors, [], "no content security policy violation");
  await app.close();
});

/** A synthetic dataset in the core, and a run of the synthetic strategy on it. */
async function runOnCore(call, kind, strategyId, holdoutPct = 30) {
  const dataset = await call("dataset_import", { csv: syntheticCsv(), fileName: syntheticFileName, spec: syntheticSpec });
  return call(kind, { graph: syntheticGraph(), datasetId: dataset.id, settings: syntheticSettings(holdoutPct), strategyId });
}

test("an exported report is a page of its own, readable at both window sizes", async () => {
  app = await openApp();
  const call = coreCaller(app.url);
  const run = await runOnCore(call, "strategy_ablation_csv", "report-export", 0);
  const { HtmlReportBuilder } = await vite.ssrLoadModule("/src/engine/htmlReport/htmlReport.ts");
  const { reportFileName } = await vite.ssrLoadModule("/src/engine/htmlReport/reportNames.ts");
  const html = HtmlReportBuilder(run, { includeOutOfSample: false, generatedAt: Date.UTC(2024, 5, 1, 12, 0) });
  const path = await call("report_export", { fileName: reportFileName(run), html });
  assert.match(path, /VELMAR reports/);
  assert.equal(readFileSync(path, "utf8"), html, "the core writes the page as built");

  const { page } = app;
  const requests = [];
  page.on("request", (r) => requests.push(r.url()));
  for (const [name, viewport] of [
    ["html-report", { width: 1100, height: 720 }],
    ["html-report-small", { width: 500, height: 350 }],
  ]) {
    await page.setViewportSize(viewport);
    await page.goto(pathToFileURL(path).href);
    assert.equal(await page.title(), "SYNUSDT 1h backtest · VELMAR");
    assert.equal(await page.locator("h2").first().textContent(), "Figures");
    await page.locator("h2", { hasText: "What each part contributes" }).waitFor();
    assert.ok((await page.locator("body").innerText()).includes(`RSI < 45 & "dip"`), "user texts read as text");
    const overflow = await page.evaluate(() => document.documentElement.scrollWidth - document.documentElement.clientWidth);
    assert.ok(overflow <= 0 || viewport.width < 600, "no sideways scroll at the full size");
    await page.screenshot({ path: join(RESULTS, `${name}.png`) });
    await page.screenshot({ path: join(RESULTS, `${name}-full.png`), fullPage: true });
    for (const heading of ["Equity", "What each part contributes"]) {
      const part = page.locator("section", { has: page.locator("h2", { hasText: heading }) });
      await part.screenshot({ path: join(RESULTS, `${name}-${heading.split(" ")[0].toLowerCase()}.png`) });
    }
  }
  assert.deepEqual(requests.filter((u) => !u.startsWith("file:")), [], "the report reaches nothing outside its file");
});

test("the Engine panel shows the environment's last run after a restart, with its replay and reveal", async () => {
  app = await openApp();
  const { page } = app;
  const call = coreCaller(app.url);
  await page.keyboard.press("Control+n");
  await page.locator(".document-tab").first().waitFor();
  const [environment] = (await call("explorer_list")).filter((i) => i.kind === "environment");
  const run = await runOnCore(call, "strategy_backtest_csv", environment.id);
  await page.evaluate(
    ([id, runId]) => localStorage.setItem("velmar.engine.v1", JSON.stringify({ formatVersion: 1, environments: { [id]: { backtestRunId: runId } } })),
    [environment.id, run.runId],
  );
  await page.reload();
  await waitForFrame(page);
  await page.keyboard.press("Control+j");
  const verdict = page.getByRole("region", { name: "Verdict" });
  await verdict.waitFor();
  await page.getByRole("button", { name: "Maximize Engine" }).click();
  await page.waitForTimeout(400);
  await page.screenshot({ path: join(RESULTS, "run-report.png") });
  const equity = page.getByRole("region", { name: "Equity" });
  await equity.scrollIntoViewIfNeeded();
  const plot = equity.getByRole("img", { name: /^Strategy from 10,000 to [\d,]+ USDT$/ });
  const box = await plot.boundingBox();
  await page.mouse.move(box.x + box.width * 0.6, box.y + 120);
  const readout = equity.getByRole("status");
  await readout.waitFor();
  assert.match(await readout.innerText(), /^\d{4}-\d\d-\d\d \d\d:\d\d UTC\nStrategy [\d,.]+ [+-]\d+\.\d\d%\nBuy and hold [\d,.]+ /);
  assert.match(await readout.innerText(), /\n4h candles\nIn use \d+ \w{3} \d\d:\d\d \u2192 /);
  await equity.screenshot({ path: join(RESULTS, "run-report-equity-cursor.png") });
  await plot.focus();
  await page.keyboard.press("Escape");
  await readout.waitFor({ state: "detached" });
  await page.keyboard.press("ArrowLeft");
  assert.match(await readout.innerText(), /^2024-05-10 03:00 UTC\n/, "the keys start from the last candle");
  await page.mouse.move(0, 0);
  await plot.blur();

  for (const name of ["Equity", "Monthly returns", "Trade outcomes", "All statistics"]) {
    const region = page.getByRole("region", { name });
    await region.scrollIntoViewIfNeeded();
    await region.screenshot({ path: join(RESULTS, `run-report-${name.split(" ")[0].toLowerCase()}.png`) });
  }

  const trades = page.getByRole("region", { name: "Trades" });
  await trades.scrollIntoViewIfNeeded();
  await trades.locator("tbody tr").first().click();
  const replay = page.getByRole("dialog", { name: "Replay of trade 1" });
  await replay.waitFor();
  await replay.getByRole("button", { name: "Watch again" }).waitFor({ timeout: 15_000 });
  assert.match(await replay.getByRole("region", { name: "Entry" }).innerText(), /Bought at the next open/);
  await page.screenshot({ path: join(RESULTS, "run-report-replay.png") });
  await page.keyboard.press("Escape");
  await replay.waitFor({ state: "detached" });

  const heldOut = page.getByRole("region", { name: "Out-of-sample" });
  await heldOut.scrollIntoViewIfNeeded();
  await heldOut.getByRole("button", { name: "Reveal out-of-sample" }).click();
  await heldOut.getByText("In-sample against out-of-sample").waitFor();
  const stored = await page.evaluate(() => JSON.parse(localStorage.getItem("velmar.outOfSampleReveals.v2")));
  assert.deepEqual(stored.map((r) => r.runId), [run.runId]);
  await page.screenshot({ path: join(RESULTS, "run-report-revealed.png") });

  const ablation = await runOnCore(call, "strategy_ablation_csv", environment.id, 0);
  await page.evaluate(
    ([id, runId]) => localStorage.setItem("velmar.engine.v1", JSON.stringify({ formatVersion: 1, environments: { [id]: { backtestRunId: runId } } })),
    [environment.id, ablation.runId],
  );
  await page.reload();
  await waitForFrame(page);
  const card = page.getByRole("region", { name: "Ablation" });
  await card.waitFor();
  assert.match(await card.innerText(), /RSI < 45 & "dip"/);
  await card.screenshot({ path: join(RESULTS, "run-report-ablation.png") });

  await page.setViewportSize({ width: 500, height: 350 });
  await page.waitForTimeout(300);
  for (const [name, region] of [
    ["small", verdict],
    ["small-equity", page.getByRole("region", { name: "Equity" })],
    ["small-trades", trades],
  ]) {
    await region.scrollIntoViewIfNeeded();
    await page.screenshot({ path: join(RESULTS, `run-report-${name}.png`) });
  }
});

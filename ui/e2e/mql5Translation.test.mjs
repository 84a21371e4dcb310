// The "Read MQL5 code" dialog against the real core and the exchange fake: an Expert Advisor file
// is translated, its findings read with their marks, the graph built as a new environment, seen on
// the canvas and backtested in Engine. Screenshots at 1100 x 720 and 500 x 350.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { fileURLToPath } from "node:url";
import { startFakeExchange } from "./fakeExchange.mjs";
import { RESULTS, openApp } from "./page.mjs";
import { callCore, startPageHost } from "./pageHost.mjs";
import { setDates, toolbar } from "./engineSetup.mjs";

const EXPERT = readFileSync(fileURLToPath(new URL("../../core/mql5/testdata/sma_cross_risk.mq5", import.meta.url)), "utf8");

let exchange;
let host;
before(async () => {
  exchange = await startFakeExchange();
  host = await startPageHost({ args: exchange.serviceArgs });
});
after(async () => {
  await host.close();
  await exchange.close();
});

async function open(viewport) {
  process.env.VELMAR_PAGE_URL = host.url;
  try {
    return await openApp({ viewport });
  } finally {
    delete process.env.VELMAR_PAGE_URL;
  }
}

const dialog = (page) => page.getByRole("dialog", { name: "Read MQL5 code" });
const codePane = (page) => page.getByRole("region", { name: "Code with findings" });
const report = (page) => page.getByRole("region", { name: "What VELMAR found" });
const marks = (page, verdict) => codePane(page).locator(`.mql5-mark.is-${verdict}`);
const shot = (page, name) => page.waitForTimeout(300).then(() => page.screenshot({ path: join(RESULTS, `mql5-real-${name}.png`) }));

/** The environment's graph once the page has saved its `nodes` nodes (it saves shortly after a change). */
async function savedGraph(id, nodes) {
  for (let i = 0; i < 50; i++) {
    const graph = await callCore(host.url, "environment_load", { id });
    if (graph.nodes.length === nodes) return graph;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  throw new Error(`the environment was not saved with ${nodes} nodes`);
}

async function readFile(page, name) {
  await page.locator('[data-menu="File"]').click();
  await page.getByRole("menuitem", { name: /Read MQL5 code/ }).click();
  await dialog(page).waitFor();
  await dialog(page).getByLabel("Open an MQL5 file").setInputFiles({ name, mimeType: "text/plain", buffer: Buffer.from(EXPERT) });
  await codePane(page).waitFor({ timeout: 30_000 });
}

test("an Expert Advisor file is translated by the core, built as an environment and backtested", async () => {
  const app = await open({ width: 1100, height: 720 });
  const { page } = app;
  try {
    await readFile(page, "SMA cross.mq5");
    // The whole cross, its stop and its target have marks of their own.
    const exact = await marks(page, "exact").allTextContents();
    assert.ok(exact.some((t) => t.includes("fast[1] > slow[1]")), `the cross is exact: ${JSON.stringify(exact)}`);
    assert.ok(exact.some((t) => t.includes("iMA(_Symbol, PERIOD_CURRENT, FastPeriod")), "the average is exact");
    const different = await marks(page, "different").allTextContents();
    assert.ok(different.some((t) => t.includes("tradesToday < MaxTradesDay") || t.includes("tradesToday >= MaxTradesDay")), `the daily limit is marked: ${JSON.stringify(different)}`);
    assert.equal(await marks(page, "unsupported").count(), 0);
    await report(page).getByText("VELMAR can build this Expert Advisor. All 11 pieces have an equivalent.").waitFor();
    await report(page).getByText("Take profit at 2 times the risk").waitFor();
    await report(page).getByText("At most 2 entries per day").waitFor();
    await shot(page, "findings-1100x720");

    const cross = marks(page, "exact").filter({ hasText: "fast[1] > slow[1]" }).first();
    await cross.hover();
    await page.getByRole("tooltip").getByText("SMA(10) > SMA(30)").waitFor();
    await shot(page, "tooltip-1100x720");

    await report(page).getByRole("button", { name: "Build the graph in a new environment" }).click();
    await dialog(page).waitFor({ state: "detached" });
    await page.locator(".document-tab.is-active", { hasText: "SMA cross from MQL5" }).waitFor();
    await page.getByRole("button", { name: "Fit strategy" }).click();
    await page.waitForFunction(() => document.querySelectorAll(".react-flow__node").length === 9);
    await shot(page, "canvas-1100x720");
    await page.locator(".react-flow__controls-zoomin").click();
    await page.locator(".react-flow__node", { hasText: "Long Entry" }).first().waitFor();
    await shot(page, "canvas-near-1100x720");

    const [item] = await callCore(host.url, "explorer_list", {});
    const saved = await savedGraph(item.id, 9);
    const entry = saved.nodes.find((n) => n.kind === "strategy.long_entry@1");
    assert.equal(entry.params.take_profit_r, 2);
    assert.equal(entry.params.max_entries_per_day, 2);

    if (!(await page.getByRole("region", { name: "Engine data" }).isVisible())) await page.keyboard.press("Control+j");
    await page.getByRole("region", { name: "Engine data" }).waitFor();
    await toolbar(page).getByRole("radiogroup", { name: "Interval" }).getByText("1h", { exact: true }).click();
    await setDates(page, "2024-01-01", "2024-03-31");
    await toolbar(page).getByRole("button", { name: "Run backtest" }).click();
    const verdict = page.getByRole("region", { name: "Verdict" });
    await verdict.waitFor({ timeout: 60_000 });
    assert.match(await verdict.locator(".verdict-title").textContent(), /\S/);
    const rows = page.getByRole("region", { name: "Trades" }).locator("tbody tr");
    assert.ok((await rows.count()) > 0, "the translated strategy traded");
    await shot(page, "backtest-1100x720");
  } finally {
    assert.deepEqual(app.policyErrors, [], "no content security policy violation");
    await app.close();
  }
});

test("at 500 x 350 the translated findings fit the dialog", async () => {
  const app = await open({ width: 500, height: 350 });
  const { page } = app;
  try {
    await readFile(page, "Small SMA cross.mq5");
    await report(page).getByText("Take profit at 2 times the risk").waitFor();
    const box = await dialog(page).boundingBox();
    assert.ok(box.x >= 0 && box.y >= 0 && box.x + box.width <= 500 && box.y + box.height <= 350, `dialog inside: ${JSON.stringify(box)}`);
    await shot(page, "findings-500x350");
    await report(page).getByRole("button", { name: "Build the graph in a new environment" }).click();
    await dialog(page).waitFor({ state: "detached" });
    await page.locator(".document-tab.is-active", { hasText: "Small SMA cross from MQL5" }).waitFor();
    await page.locator(".react-flow__node").first().waitFor();
    await shot(page, "canvas-500x350");
  } finally {
    assert.deepEqual(app.policyErrors, [], "no content security policy violation");
    await app.close();
  }
});

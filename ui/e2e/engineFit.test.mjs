// The Engine at the window's own size (1100 × 720) and at 500 × 350, against the real core and the
// exchange fake: the market box shows a dataset's whole name beside its tag; a calculation's table
// is scrolled into view; the ablation table fits its card; a trade's replay opens under its row,
// clear of the table's head, and shows the candles around the trade; the exported report has
// dates and values on its chart, the environment's name and rounded prices; a compared market
// where the strategy never traded says so, and its drawdown of 0.00% is not drawn as a loss.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import { after, before, test } from "node:test";
import { RESULTS } from "./page.mjs";
import { openPopover, setDates, startEngine, swingingCsv, toolbar } from "./engineSetup.mjs";

const sizes = [
  { width: 1100, height: 720 },
  { width: 500, height: 350 },
];
const sizeName = ({ width, height }) => `${width}x${height}`;

const node = (id, kind, params = {}, x = 0, y = 0) => ({ id, kind, x, y, params });
const edge = (id, source, target, targetPort) => ({ id, source, sourcePort: "value", target, targetPort });
/** Buys while the close is under 10,000 and sells at the next close: it trades BTCUSDT of the fake, never ETHUSDT. */
const belowTenThousand = {
  formatVersion: 1,
  nodes: [
    node("price", "official.price_series@1"),
    node("under", "official.compare_level@1", { operator: "lt", level: 10000 }, 300),
    node("entry", "strategy.long_entry@1", {}, 600),
    node("any", "official.compare_level@1", { operator: "gt", level: 0 }, 300, 200),
    node("exit", "strategy.long_exit@1", {}, 600, 200),
  ],
  edges: [edge("e0", "price", "under", "series"), edge("e1", "under", "entry", "signal"), edge("e2", "price", "any", "series"), edge("e3", "any", "exit", "signal")],
  viewport: { x: 0, y: 0, zoom: 1 },
};

let engine;
let app;
before(async () => {
  engine = await startEngine();
  await engine.call("dataset_import", {
    csv: swingingCsv(900, 3600),
    fileName: "synth-900.csv",
    spec: { symbol: "SYNTHUSDT", venue: "UNVERIFIED", baseCurrency: "SYNTH", quoteCurrency: "USDT", intervalSeconds: 3600, timestampFormat: "unix_millis", source: "Made for this test" },
  });
  const level = await engine.call("explorer_create", { parent: null, kind: "environment", name: "Below ten thousand" });
  await engine.call("environment_save", { id: level.id, graph: belowTenThousand });
  app = await engine.open();
});
after(async () => {
  assert.deepEqual(app.policyErrors, [], "no content security policy violation");
  await engine.close();
});

const panel = (page) => page.locator(".lower-panel-content");
/** A screenshot of the page at both sizes, back at the window's own size after. */
async function bothSizes(page, name, show = async () => {}) {
  for (const viewport of sizes) {
    await page.setViewportSize(viewport);
    await page.waitForTimeout(300);
    await show();
    await page.screenshot({ path: join(RESULTS, `fit-engine-${name}-${sizeName(viewport)}.png`) });
  }
  await page.setViewportSize(sizes[0]);
}

async function chooseDataset(page, query, name) {
  const box = toolbar(page).getByRole("combobox", { name: "Market" });
  await box.click();
  await box.fill(query);
  await page.getByRole("listbox", { name: "Markets" }).getByRole("option", { name }).click();
  return box;
}

test("the market box shows a dataset's whole name beside its tag", async () => {
  const { page } = app;
  const box = await chooseDataset(page, "synth", /^SYNTHUSDT/);
  assert.equal(await box.inputValue(), "SYNTHUSDT");
  const fits = await box.evaluate((input) => input.scrollWidth <= input.clientWidth);
  assert.ok(fits, "the name is not cut");
  const tag = toolbar(page).locator(".mb-tag");
  assert.equal(await tag.textContent(), "Your data");
  const [input, badge] = await Promise.all([box.boundingBox(), tag.boundingBox()]);
  assert.ok(input.x + input.width <= badge.x, "the tag is after the name, not over it");
  await bothSizes(page, "market-box");
});

test("Run calculation brings its table to where the user clicked", async () => {
  const { page } = app;
  await toolbar(page).getByRole("button", { name: "Run calculation" }).click();
  const results = page.getByRole("region", { name: "CSV run results" });
  await results.waitFor({ timeout: 30_000 });
  await page.waitForTimeout(800);
  const [area, table] = await Promise.all([panel(page).boundingBox(), results.boundingBox()]);
  assert.ok(table.y >= area.y - 1 && table.y < area.y + area.height, "the calculation's table is in view in the Engine panel");
  await page.screenshot({ path: join(RESULTS, "fit-engine-calculation-1100x720.png") });
  await page.setViewportSize(sizes[1]);
  await page.waitForTimeout(300);
  await results.scrollIntoViewIfNeeded();
  await page.screenshot({ path: join(RESULTS, "fit-engine-calculation-500x350.png") });
  await page.setViewportSize(sizes[0]);
});

test("an ablation's table fits its card, and a trade's replay opens under its row with the candles around the trade", async () => {
  const { page } = app;
  await page.getByRole("button", { name: "Maximize Engine" }).click();
  await toolbar(page).getByRole("button", { name: "Ablation" }).click();
  const ablation = page.getByRole("region", { name: "Ablation" });
  await ablation.waitFor({ timeout: 60_000 });
  const table = ablation.locator(".run-table-scroll");
  assert.ok(await table.evaluate((el) => el.scrollWidth <= el.clientWidth), "no sideways scrolling at 1100 px");
  await bothSizes(page, "ablation", () => ablation.scrollIntoViewIfNeeded());

  const trades = page.getByRole("region", { name: "Trades" });
  const row = trades.locator("tbody tr").first();
  await trades.locator("thead").scrollIntoViewIfNeeded();
  await row.click();
  const replay = page.getByRole("dialog", { name: "Replay of trade 1" });
  await replay.getByRole("button", { name: "Watch again" }).waitFor({ timeout: 30_000 });
  const [dialog, head, clicked] = await Promise.all([replay.boundingBox(), trades.locator("thead").boundingBox(), row.boundingBox()]);
  assert.ok(dialog.y >= clicked.y + clicked.height, "the replay opens under the row");
  assert.ok(dialog.y >= head.y + head.height, "the table's head stays in sight");
  const candles = await replay.locator(".replay-candle").count();
  assert.ok(candles > 12, `the replay draws the candles around the trade (${candles})`);
  await page.screenshot({ path: join(RESULTS, "fit-engine-replay-1100x720.png") });
  await page.keyboard.press("Escape");
  await replay.waitFor({ state: "detached" });

  await page.setViewportSize(sizes[1]);
  await page.waitForTimeout(300);
  await trades.locator("tbody tr").first().click();
  await replay.getByRole("button", { name: "Watch again" }).waitFor({ timeout: 30_000 });
  const small = await replay.boundingBox();
  assert.ok(small.y >= 0 && small.y + small.height <= sizes[1].height + 0.5 && small.x >= 0 && small.x + small.width <= sizes[1].width, "the replay is inside the small window");
  await page.screenshot({ path: join(RESULTS, "fit-engine-replay-500x350.png") });
  await page.keyboard.press("Escape");
  await page.setViewportSize(sizes[0]);
});

test("the exported report names the strategy, dates its chart and rounds its prices as the trades table does", async () => {
  const { page } = app;
  const receipt = page.locator('[aria-label="Run details"]');
  await receipt.scrollIntoViewIfNeeded();
  await receipt.getByRole("button", { name: "Export report" }).click();
  const path = await receipt.getByRole("status").locator("code").textContent();
  const html = readFileSync(path, "utf8");
  assert.match(html, /<div class="line">Strategy RSI swing<\/div>/);
  assert.match(html, /<tr><th>Strategy<\/th><td>RSI swing<\/td><\/tr>/);
  assert.ok((html.match(/<span style="left:[\d.]+%">\d{4}-\d\d-\d\d<\/span>/g) ?? []).length >= 2, "dates under the equity chart");
  assert.ok((html.match(/<span class="tick"/g) ?? []).length >= 2, "values on the equity chart");
  const tradesPart = html.slice(html.indexOf("<h2>Trades</h2>"), html.indexOf("<h2>Assumptions</h2>"));
  assert.doesNotMatch(tradesPart, /<td>\d{1,3}\.\d{5,}<\/td>/, "no price with more decimals than the trades table shows");
  const report = await page.context().browser().newPage();
  await report.goto(pathToFileURL(path).href);
  const part = (heading) => report.locator("section", { has: report.locator("h2", { hasText: heading }) });
  for (const viewport of sizes) {
    await report.setViewportSize(viewport);
    await report.screenshot({ path: join(RESULTS, `fit-engine-report-${sizeName(viewport)}.png`) });
    await part("Equity").screenshot({ path: join(RESULTS, `fit-engine-report-equity-${sizeName(viewport)}.png`) });
    await part("Trades").locator("table").screenshot({ path: join(RESULTS, `fit-engine-report-trades-${sizeName(viewport)}.png`) });
  }
  await report.close();
});

test("a compared market where the strategy never traded says so, and its drawdown of 0.00% is no loss", async () => {
  const { page } = app;
  await page.getByRole("button", { name: "Restore Engine" }).click();
  await page.getByRole("tree", { name: "Folders and environments" }).getByRole("treeitem", { name: "Below ten thousand" }).click();
  await page.locator(".engine-modebar", { hasText: "Below ten thousand" }).waitFor();
  await page.getByRole("button", { name: "Maximize Engine" }).click();
  await setDates(page, "2024-01-01", "2024-01-31");
  const chooser = await openPopover(page, "Compare markets");
  const pairs = chooser.getByRole("group", { name: "Markets to compare" });
  await pairs.getByRole("button", { name: "SOLUSDT" }).click();
  await chooser.getByRole("button", { name: "Compare 2 markets" }).click();
  const comparison = page.getByRole("region", { name: "Market comparison" });
  await comparison.getByText(/^Beat buy and hold on \d of 2$/).waitFor({ timeout: 90_000 });
  const rows = comparison.getByRole("table", { name: "Markets compared" }).locator("tbody tr");
  const eth = rows.filter({ has: page.getByRole("rowheader", { name: "ETHUSDT" }) });
  assert.equal(await eth.locator("td").nth(4).textContent(), "0 no trades");
  assert.match(await rows.first().locator("td").nth(4).textContent(), /^[1-9]/);
  await bothSizes(page, "comparison", () => comparison.scrollIntoViewIfNeeded());

  await eth.getByRole("button", { name: "Open report" }).click();
  await page.locator('[aria-label="Run details"] .rr-symbol').getByText("ETHUSDT").waitFor();
  const tile = page.getByRole("region", { name: "Key figures" }).locator(".kpi-tile", { hasText: "Max drawdown" }).locator(".kpi-value");
  assert.equal(await tile.textContent(), "0.00%");
  assert.doesNotMatch(await tile.getAttribute("class"), /is-loss/);
  const statistic = page.getByRole("region", { name: "All statistics" }).locator(".stats-row", { hasText: /^Max drawdown/ }).locator("dd");
  assert.equal(await statistic.textContent(), "0.00%");
  assert.doesNotMatch((await statistic.getAttribute("class")) ?? "", /is-loss/);
  await bothSizes(page, "no-trades", () => page.getByRole("region", { name: "Key figures" }).scrollIntoViewIfNeeded());
});

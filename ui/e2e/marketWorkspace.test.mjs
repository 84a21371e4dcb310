// The Market workspace end to end: the whole page against the real core (velmar-page-host), which
// reads the loopback fake of the exchange. The pairs directory, the default block board, a pair
// dragged onto it, the ticker poll while hidden and after a failure, the stored keys across a
// reload, and a screenshot of each theme at both window sizes.
import assert from "node:assert/strict";
import { join } from "node:path";
import { after, afterEach, before, test } from "node:test";
import { startFakeExchange } from "./fakeExchange.mjs";
import { marketStorage, openMarketApp } from "./marketApp.mjs";
import { RESULTS, settledBox } from "./page.mjs";

const listed = { api: { symbols: ["AVAXUSDT"] } };
let exchange;
let app;
before(async () => {
  exchange = await startFakeExchange();
});
after(() => exchange.close());
afterEach(async () => {
  await exchange.configure(listed);
  if (!app) return;
  assert.deepEqual(app.policyErrors, [], "no content security policy violation or page error");
  await app.close();
  app = null;
});

async function open(options = {}) {
  await exchange.configure(listed);
  app = await openMarketApp({ exchange, ...options });
  return app.page;
}

const workspace = (page) => page.getByRole("region", { name: "Market workspace" });
const directory = (page) => page.getByRole("complementary", { name: "Markets" });
const rows = (page) => directory(page).getByRole("group", { name: "Market symbols" }).getByRole("button");
const board = (page) => page.getByRole("group", { name: "Pairs blocks" });
const frames = (page) => board(page).locator("section.block-frame");
const tabs = (page) => page.getByRole("tablist", { name: "Open pairs" }).getByRole("tab");
const tickerRequests = async () => (await exchange.requests()).filter((path) => path.startsWith("/api/v3/ticker/24hr")).length;

/** Waits until the current pair's chart and figures have loaded. */
const figuresLoaded = (page) => board(page).getByRole("region", { name: "Returns" }).locator("table").waitFor({ timeout: 15_000 });

async function viewCommand(page, label) {
  await page.getByRole("menubar", { name: "Application menu" }).getByRole("button", { name: "View", exact: true }).click();
  await page.getByRole("menu", { name: "View" }).getByRole("menuitem", { name: new RegExp(`^(✓ )?${label}$`) }).click();
}

test("the directory finds gold by its Spanish word and opens a typed spot pair", async () => {
  const page = await open();
  await rows(page).first().waitFor();
  assert.equal(await rows(page).count(), 15);
  const search = directory(page).getByRole("searchbox", { name: "Search markets" });

  await search.fill("oro");
  assert.deepEqual(await rows(page).evaluateAll((buttons) => buttons.map((b) => b.getAttribute("aria-label"))), ["PAXGUSDT · Gold token, one ounce of gold"]);

  await search.fill("avax usdt");
  assert.deepEqual(await rows(page).evaluateAll((buttons) => buttons.map((b) => b.getAttribute("aria-label"))), ["Open AVAXUSDT"]);
  await rows(page).getByText("Open this Binance spot pair").waitFor();
  await search.press("Enter");
  await page.getByRole("tab", { name: /^AVAXUSDT/, selected: true }).waitFor();
  await board(page).getByRole("region", { name: "AVAXUSDT price chart" }).waitFor();

  await search.fill("btc");
  await directory(page).getByRole("radiogroup", { name: "Group" }).getByRole("radio", { name: "Gold and FX" }).click();
  await directory(page).getByText("No matching pairs. Type a spot pair such as AVAXUSDT.").waitFor();
});

test("the default board shows the price, one chart and the nine statistics blocks of the stored pair", async () => {
  const page = await open({ storage: { "velmar.market.chart.v1": JSON.stringify({ symbol: "ETHUSDT", interval: "4h" }) } });
  await figuresLoaded(page);
  const names = await frames(page).evaluateAll((sections) => sections.map((s) => s.getAttribute("aria-label")));
  assert.deepEqual(names.slice(0, 2), ["Price", "ETHUSDT price chart"]);
  assert.deepEqual(names.slice(2, 10), ["Returns", "Up and down", "Distribution", "Risk", "Range statistics", "Candles", "Volume", "Averages"]);
  assert.match(names[10], /^Last candle(, open)?$/);
  assert.equal(names.length, 11);
  await board(page).getByRole("radiogroup", { name: "Chart interval" }).getByRole("radio", { name: "4h", checked: true }).waitFor();
  await board(page).getByRole("img", { name: "ETHUSDT 4h candles from Binance" }).waitFor();
  await board(page).getByText("This chart has fewer than 20 candles.").waitFor({ state: "detached" });
});

test("a pair dragged onto the edge of a chart opens in a new chart, becomes current and gets a tab", async () => {
  const page = await open();
  await figuresLoaded(page);
  const chart = board(page).locator('[data-leaf="c1"]');
  const box = await chart.boundingBox();
  await rows(page).filter({ hasText: "ETHUSDT" }).dragTo(chart, { targetPosition: { x: box.width - 12, y: box.height / 2 } });
  await board(page).getByRole("region", { name: "ETHUSDT price chart" }).waitFor();
  await board(page).getByRole("region", { name: "BTCUSDT price chart" }).waitFor();
  assert.deepEqual(await tabs(page).allTextContents().then((t) => t.map((s) => s.replace(/[+−].*$/, "").replace("×", "").trim())), ["BTCUSDT", "ETHUSDT"]);
  await page.getByRole("tab", { name: /^ETHUSDT/, selected: true }).waitFor();
  await board(page).getByRole("region", { name: "Price" }).getByRole("heading", { name: "ETHUSDT" }).waitFor();

  // Onto the middle of the first chart, once the view has slid in: it shows the pair in place of its own.
  const half = await settledBox(chart);
  await rows(page).filter({ hasText: "SOLUSDT" }).dragTo(chart, { targetPosition: { x: half.width / 2, y: half.height / 2 } });
  await board(page).getByRole("region", { name: "SOLUSDT price chart" }).waitFor();
  assert.equal(await board(page).getByRole("region", { name: "BTCUSDT price chart" }).count(), 0);
  assert.equal(await board(page).getByRole("region", { name: / price chart$/ }).count(), 2);
});

test("the ticker poll waits while the page is hidden, and a failed poll pauses the quotes and keeps the last price", async () => {
  const page = await open();
  await page.clock.install();
  await page.reload();
  await figuresLoaded(page);
  const price = directory(page).getByRole("button", { name: "BTCUSDT · Bitcoin" }).locator(".pairs-last > span").first();
  await page.waitForFunction(() => document.querySelector(".pairs-row .pairs-last > span")?.textContent !== "—");
  const lastPrice = await price.textContent();

  const first = await tickerRequests();
  await page.clock.fastForward(15_000);
  await page.waitForFunction(() => true);
  await expectRequests(first + 1);

  await page.evaluate(() => {
    Object.defineProperty(document, "visibilityState", { configurable: true, get: () => "hidden" });
    document.dispatchEvent(new Event("visibilitychange"));
  });
  await page.clock.fastForward(15_000);
  await page.clock.fastForward(15_000);
  await new Promise((resolve) => setTimeout(resolve, 500));
  assert.equal(await tickerRequests(), first + 1, "no poll while hidden");

  await page.evaluate(() => {
    delete document.visibilityState;
    document.dispatchEvent(new Event("visibilitychange"));
  });
  await exchange.configure({ api: { ...listed.api, tickers: { status: 500 } } });
  await page.clock.fastForward(15_000);
  await expectRequests(first + 2);
  await directory(page).getByText("Quotes paused").waitFor();
  await page.locator(".status-footer").getByText("Quotes paused").waitFor();
  assert.equal(await price.textContent(), lastPrice, "the last known price stays");
  await page.screenshot({ path: join(RESULTS, "market-quotes-paused.png") });
});

async function expectRequests(count) {
  for (let i = 0; i < 50 && (await tickerRequests()) < count; i++) await new Promise((resolve) => setTimeout(resolve, 100));
  assert.equal(await tickerRequests(), count);
}

test("every stored key of the workspace survives a reload", async () => {
  const page = await open({ storage: { "velmar.market.theme.v1": "galaxy" } });
  await figuresLoaded(page);
  await rows(page).filter({ hasText: "ETHUSDT" }).click();
  await page.getByRole("tab", { name: /^ETHUSDT/, selected: true }).waitFor();
  await directory(page).getByRole("button", { name: "Sort by 24h, click for highest first" }).click();
  await board(page).getByRole("button", { name: "Close Risk" }).click();
  await viewCommand(page, "Markets on the right");
  await page.locator('.market-center[data-dock="right"]').waitFor();
  await page.getByRole("radiogroup", { name: "Market view" }).getByRole("radio", { name: "World data" }).click();
  await viewCommand(page, "World data list on the right");
  await viewCommand(page, "Figures");

  const before = await marketStorage(page);
  for (const key of [
    "velmar.market.mode.v1",
    "velmar.market.blocks.pairs.v1",
    "velmar.market.blocks.world.v1",
    "velmar.market.dock.pairs.v1",
    "velmar.market.dock.world.v1",
    "velmar.market.chart.v1",
    "velmar.market.pairs.tabs.v1",
    "velmar.market.pairs.sort.v1",
  ]) {
    assert.ok(key in before, `${key} is stored`);
  }
  assert.equal(before["velmar.market.mode.v1"], "world");
  assert.equal(before["velmar.market.dock.pairs.v1"], "right");
  assert.deepEqual(JSON.parse(before["velmar.market.pairs.tabs.v1"]), ["BTCUSDT", "ETHUSDT"]);

  await page.reload();
  // The World data list is back (its main area stays empty while no snapshot can be had).
  await page.getByRole("complementary", { name: "World data directory" }).waitFor();
  assert.deepEqual(await marketStorage(page), before);
  await page.getByRole("radiogroup", { name: "Market view" }).getByRole("radio", { name: "Pairs" }).click();
  await figuresLoaded(page);
  await page.locator('.market-center[data-dock="right"]').waitFor();
  await page.getByRole("tab", { name: /^ETHUSDT/, selected: true }).waitFor();
  await directory(page).getByRole("button", { name: "Sort by 24h, highest first, click for lowest first" }).waitFor();
  assert.equal(await board(page).getByRole("region", { name: "Risk" }).count(), 0);
  assert.deepEqual(await marketStorage(page), { ...before, "velmar.market.mode.v1": "pairs" });
});

test("Silk without WebGL2 shows its still satin and no canvas", async () => {
  const page = await open({ storage: { "velmar.market.theme.v1": "silk" } });
  await page.locator(".terminal-background.is-silk canvas.is-silk").waitFor();
  await page.addInitScript(() => {
    const getContext = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
      return kind === "webgl2" ? null : getContext.call(this, kind, ...rest);
    };
  });
  await page.reload();
  await page.locator(".terminal-background.is-silk.is-still").waitFor();
  assert.equal(await page.locator(".terminal-background canvas.is-silk").count(), 0);
  assert.equal(await page.locator(".terminal-background canvas.silk-grain").count(), 1);
});

const themes = ["classic", "dither", "lines", "grid", "galaxy", "silk"];
const sizes = [
  { width: 1100, height: 720 },
  { width: 500, height: 350 },
];

test("each theme lays out the terminal at both window sizes", async () => {
  for (const theme of themes) {
    for (const viewport of sizes) {
      const page = await open({ viewport, storage: { "velmar.market.theme.v1": theme } });
      await workspace(page).waitFor();
      await figuresLoaded(page);
      await page.waitForTimeout(900);
      const overflow = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
      assert.ok(overflow <= 0, `${theme} at ${viewport.width} × ${viewport.height} does not scroll sideways`);
      await page.screenshot({ path: join(RESULTS, `market-${theme}-${viewport.width}x${viewport.height}.png`) });
      assert.deepEqual(app.policyErrors, []);
      await app.close();
      app = null;
    }
  }
});

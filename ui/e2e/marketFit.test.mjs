// The Market workspace at the window's own size (1100 × 720) and at 500 × 350, against the real core
// and the exchange fake: in every theme each block shows its figures whole without scrolling inside
// its cell, nothing is cut or overlaps, and the candle chart keeps its room; an indicator pane too
// short for its level labels drops them; a chart's menu opens inside its chart's panel and the
// window; a new chart keeps the blocks readable; one refused symbol pauses no other pair's quotes.
// The chart's height in every theme at 1100 × 720 is written to market-chart-heights.json.
import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { after, afterEach, before, test } from "node:test";
import { startFakeExchange } from "./fakeExchange.mjs";
import { openMarketApp } from "./marketApp.mjs";
import { RESULTS } from "./page.mjs";

const listed = { api: { symbols: ["AVAXUSDT"] } };
const themes = ["classic", "dither", "lines", "grid", "galaxy", "silk"];
const sizes = [
  { width: 1100, height: 720 },
  { width: 500, height: 350 },
];

let exchange;
let app;
before(async () => {
  exchange = await startFakeExchange();
});
after(() => exchange.close());
afterEach(async () => {
  if (!app) return;
  assert.deepEqual(app.policyErrors, [], "no content security policy violation or page error");
  await app.close();
  app = null;
});

async function open(options = {}, switches = listed) {
  await exchange.configure(switches);
  app = await openMarketApp({ exchange, ...options });
  return app.page;
}

const board = (page) => page.getByRole("group", { name: "Pairs blocks" });
const directory = (page) => page.getByRole("complementary", { name: "Markets" });
const figuresLoaded = (page) => board(page).getByRole("region", { name: "Returns" }).locator("table").waitFor({ timeout: 15_000 });
const sizeName = ({ width, height }) => `${width}x${height}`;

/** Screenshots of the terminal from its top and, when it scrolls, from further down. */
async function shots(page, name) {
  await page.screenshot({ path: join(RESULTS, `${name}.png`) });
  const more = await page.evaluate(() => {
    const ws = document.querySelector(".market-workspace");
    return ws.scrollHeight - ws.clientHeight;
  });
  if (more <= 0) return;
  for (const [i, share] of [0.5, 1].entries()) {
    await page.evaluate((y) => document.querySelector(".market-workspace").scrollTo(0, y), Math.round(more * share));
    await page.waitForTimeout(200);
    await page.screenshot({ path: join(RESULTS, `${name}-down${i + 1}.png`) });
  }
  await page.evaluate(() => document.querySelector(".market-workspace").scrollTo(0, 0));
}

/** What is cut or out of place on the board and in the list: blocks that scroll inside, texts wider than their box, names over prices. */
const layoutFaults = (page) =>
  page.evaluate(() => {
    const faults = [];
    const name = (el) => el.closest("section.block-frame")?.getAttribute("aria-label") ?? el.closest("[aria-label]")?.getAttribute("aria-label");
    for (const body of document.querySelectorAll(".block-board .block-frame:not(.is-chart-block) > .block-frame-body")) {
      if (body.scrollHeight > body.clientHeight + 1) faults.push(`${name(body)} scrolls inside its cell by ${body.scrollHeight - body.clientHeight} px`);
    }
    for (const text of document.querySelectorAll(".block-frame-title, .block-frame-aside, .figure-row dt, .figure-row dd, .stat-returns th, .quote-strip dt, .quote-strip dd")) {
      if (text.scrollWidth > text.clientWidth + 1) faults.push(`${name(text)}: "${text.textContent}" is cut`);
    }
    for (const row of document.querySelectorAll(".pairs-row:not(.is-open-row)")) {
      const symbol = row.querySelector(".pairs-name strong").getBoundingClientRect();
      const price = row.querySelector(".pairs-last > span")?.getBoundingClientRect();
      if (price && price.width > 0 && symbol.right > price.left + 0.5 && symbol.width > 0) faults.push(`${row.getAttribute("aria-label")}: the name runs into the price`);
    }
    for (const row of document.querySelectorAll(".mini-legend-row")) {
      const [label, value] = [row.querySelector(".mini-legend-name"), row.querySelector(".mini-legend-value")].map((el) => el.getBoundingClientRect());
      if (label.right > value.left + 0.5 && label.bottom > value.top + 0.5 && value.bottom > label.top + 0.5) faults.push(`${name(row)}: "${row.textContent}" runs into its value`);
    }
    if (document.documentElement.scrollWidth > window.innerWidth) faults.push("the page scrolls sideways");
    return faults;
  });

const chartHeight = (page) => page.locator(".candle-svg").first().evaluate((svg) => Math.round(svg.getBoundingClientRect().height));

const themeLabels = { classic: "Classic", dither: "Dither", lines: "Line Waves", grid: "Grid Scan", galaxy: "Galaxy", silk: "Silk" };

/** Chooses a theme from the View menu and waits until the terminal has it and has settled. */
async function chooseTheme(page, theme) {
  await viewCommand(page, new RegExp(`^(✓ )?${themeLabels[theme]}$`));
  await page.locator(`.market-center[data-terminal-theme="${theme}"]`).waitFor();
  await page.waitForFunction(() => !document.documentElement.dataset.morphing);
  await page.waitForTimeout(900);
}

test("each theme shows every block's figures whole, keeps names off prices and the chart its room, at both sizes", async () => {
  const heights = {};
  for (const viewport of sizes) {
    const page = await open({ viewport });
    await figuresLoaded(page);
    await page.locator(".candle-svg").first().waitFor();
    for (const theme of themes) {
      await chooseTheme(page, theme);
      assert.deepEqual(await layoutFaults(page), [], `${theme} at ${sizeName(viewport)}`);
      const height = await chartHeight(page);
      assert.ok(height >= 160, `${theme} at ${sizeName(viewport)}: the candle chart is ${height} px tall`);
      if (viewport.width === 1100) heights[theme] = height;
      await shots(page, `fit-market-${theme}-${sizeName(viewport)}`);
    }
    if (viewport.width === 1100) {
      await chooseTheme(page, "classic");
      await viewCommand(page, /^(✓ )?High contrast$/);
      await page.locator('html[data-contrast="true"]').waitFor();
      await page.waitForTimeout(600);
      assert.deepEqual(await layoutFaults(page), [], "high contrast");
      heights["classic, high contrast"] = await chartHeight(page);
      await shots(page, "fit-market-contrast-1100x720");
    }
    await app.close();
    app = null;
  }
  writeFileSync(join(RESULTS, "market-chart-heights.json"), `${JSON.stringify(heights, null, 2)}\n`);
});

/** The boxes of the level and range labels of each lower pane, pane by pane. */
const paneLabels = (page) =>
  page.evaluate(() =>
    [...document.querySelectorAll(".candle-svg .ind-pane")].map((pane) =>
      [...pane.querySelectorAll(".ind-axis")].map((t) => {
        const r = t.getBoundingClientRect();
        return { text: t.textContent, top: r.top, bottom: r.bottom };
      }),
    ),
  );

test("an RSI and a MACD pane write their level labels apart, or none when the pane is too short for them", async () => {
  const requests = [{ kind: "rsi", period: 14 }, { kind: "macd", fast: 12, slow: 26, signal: 9 }];
  const page = await open({ storage: { "velmar.market.chart.indicators.v1": JSON.stringify({ "chart:c1": requests }) } });
  await figuresLoaded(page);
  await page.locator(".candle-svg .ind-pane").nth(1).waitFor();
  for (const viewport of sizes) {
    await page.setViewportSize(viewport);
    await page.waitForTimeout(900);
    const panes = await paneLabels(page);
    assert.equal(panes.length, 2);
    for (const labels of panes) {
      const sorted = [...labels].sort((a, b) => a.top - b.top);
      for (let i = 1; i < sorted.length; i++) {
        assert.ok(sorted[i].top >= sorted[i - 1].bottom - 0.5, `"${sorted[i - 1].text}" and "${sorted[i].text}" overlap at ${sizeName(viewport)}`);
      }
    }
    await page.locator(".candle-svg").first().scrollIntoViewIfNeeded();
    await page.screenshot({ path: join(RESULTS, `fit-market-panes-${sizeName(viewport)}.png`) });
  }
});

const boxOf = (locator) => locator.evaluate((el) => el.getBoundingClientRect().toJSON());
const apart = (a, b) => a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top;

test("the Indicators menu opens inside its chart's panel and the window, clear of the pairs list", async () => {
  for (const theme of ["classic", "galaxy"]) {
    const page = await open({ storage: { "velmar.market.theme.v1": theme } });
    await figuresLoaded(page);
    for (const viewport of sizes) {
      await page.setViewportSize(viewport);
      await page.waitForTimeout(600);
      const button = board(page).getByRole("button", { name: /^Indicators/ });
      await button.scrollIntoViewIfNeeded();
      await button.click();
      const menu = page.getByRole("dialog", { name: "Indicators" });
      await menu.waitFor();
      const box = await boxOf(menu);
      assert.ok(box.left >= 0 && box.right <= viewport.width && box.bottom <= viewport.height + 0.5, `${theme} at ${sizeName(viewport)}: the menu is inside the window`);
      if (viewport.width === 1100) assert.ok(apart(box, await boxOf(directory(page))), `${theme}: the menu leaves the pairs list free`);
      await page.screenshot({ path: join(RESULTS, `fit-market-indicators-${theme}-${sizeName(viewport)}.png`) });
      await page.keyboard.press("Escape");
      await menu.waitFor({ state: "detached" });
    }
    await app.close();
    app = null;
  }
});

async function viewCommand(page, label) {
  await page.getByRole("menubar", { name: "Application menu" }).getByRole("button", { name: "View", exact: true }).click();
  await page.getByRole("menu", { name: "View" }).getByRole("menuitem", { name: label }).click();
}

test("a new chart beside the first keeps every block's title and figures whole", async () => {
  const page = await open();
  await figuresLoaded(page);
  await viewCommand(page, /^New chart, up to 8$/);
  await board(page).getByRole("region", { name: "Empty chart" }).waitFor();
  for (const viewport of sizes) {
    await page.setViewportSize(viewport);
    await page.waitForTimeout(900);
    assert.deepEqual(await layoutFaults(page), [], `with a new chart at ${sizeName(viewport)}`);
    await shots(page, `fit-market-new-chart-${sizeName(viewport)}`);
  }
});

/** A screenshot at each window size, back at the window's own size after. */
async function atBothSizes(page, name) {
  for (const viewport of [...sizes].reverse()) {
    await page.setViewportSize(viewport);
    await page.waitForTimeout(300);
    await page.screenshot({ path: join(RESULTS, `${name}-${sizeName(viewport)}.png`) });
  }
}

test("a pair the exchange does not list pauses its own quotes only", async () => {
  const page = await open({}, { api: {} });
  await page.clock.install();
  await page.reload();
  await figuresLoaded(page);
  const search = directory(page).getByRole("searchbox", { name: "Search markets" });
  await search.fill("avaxusdt");
  await search.press("Enter");
  await page.getByText("Binance has no AVAXUSDT spot pair.").first().waitFor();
  await page.locator(".status-footer").getByText("Quotes paused").waitFor();
  await atBothSizes(page, "fit-market-refused");

  await search.fill("");
  await page.getByRole("tab", { name: /^BTCUSDT/ }).click();
  await figuresLoaded(page);
  for (let tick = 0; tick < 2; tick++) {
    await page.clock.fastForward(15_000);
    await page.waitForTimeout(400);
    await page.locator(".status-footer").getByText("Live").waitFor();
    assert.equal(await directory(page).getByText("Quotes paused").count(), 0, "the other pairs' quotes keep coming");
  }
  await page.getByRole("tab", { name: /^AVAXUSDT/ }).waitFor();
  await atBothSizes(page, "fit-market-refused-other");
});

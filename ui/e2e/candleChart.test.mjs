// The candle chart end to end: the real core (velmar-page-host) against the loopback fake of the
// exchange, with the chart mounted alone on its test page.
import assert from "node:assert/strict";
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { after, afterEach, before, test } from "node:test";
import { openChartPage } from "./chartPage.mjs";
import { startFakeExchange } from "./fakeExchange.mjs";

let exchange;
let app;
before(async () => {
  exchange = await startFakeExchange();
});
after(() => exchange.close());
afterEach(async () => {
  assert.deepEqual(app.policyErrors, [], "no content security policy violation or page error");
  await app.close();
});

const open = (options = {}) => openChartPage({ hostArgs: exchange.serviceArgs, ...options });
const chart = (page) => page.getByRole("img", { name: "BTCUSDT 1h candles from Binance" });
const tool = (page, name) => page.locator(".chart-toolbar").getByRole("button", { name, exact: true });

/** The number of candles drawn: one wick each (bars add two ticks to their wick path). */
const drawnCandles = (page) =>
  page.$$eval(".candle-group .candle-wick", (paths) => paths.reduce((n, p) => n + (p.getAttribute("d").match(/V/g)?.length ?? 0), 0));

/** The open time under the pointer at x (a fraction of the plot width), read from the readout. */
async function timeAt(page, fraction) {
  const box = await chart(page).boundingBox();
  await page.mouse.move(box.x + 6 + (box.width - 72) * fraction, box.y + 60);
  const text = await page.locator(".candle-readout-time").textContent();
  return Date.parse(`${text.replace(" ", "T")}:00Z`);
}

async function inMenu(page, button, item, menu = button) {
  await tool(page, button).click();
  await page.getByRole("dialog", { name: menu }).getByRole("button", { name: item, exact: typeof item === "string" }).click();
}

/** Zooms in at the right end, then drags the chart to its left end; answers "loaded" after the page of older candles it asked for, or "start" at the start of history. */
async function pageBack(page) {
  const box = await chart(page).boundingBox();
  const start = page.locator(".chart-history", { hasText: "Start of history" });
  let asked = false;
  const answered = page.waitForResponse((r) => r.url().endsWith("/ipc/market_older_candles")).then(() => "loaded");
  const onRequest = (r) => (asked ||= r.url().endsWith("/ipc/market_older_candles"));
  page.on("request", onRequest);
  await chart(page).focus();
  for (const key of ["0", "+", "+", "+"]) await page.keyboard.press(key);
  assert.equal(asked, false, "zooming in at the right end asks for nothing older");
  for (let drag = 0; drag < 8 && !asked && !(await start.count()); drag++) {
    await page.mouse.move(box.x + 60, box.y + 100);
    await page.mouse.down();
    await page.mouse.move(box.x + box.width - 80, box.y + 100, { steps: 4 });
    await page.mouse.up();
  }
  page.off("request", onRequest);
  const outcome = await Promise.race([answered, start.waitFor().then(() => "start")]);
  await page.waitForFunction(() => !/Loading/.test(document.querySelector(".chart-history")?.textContent ?? ""));
  return outcome;
}

test("a BTCUSDT chart zooms, pans, measures and switches among the six chart types", async () => {
  app = await open();
  const { page } = app;
  await chart(page).waitFor();
  const all = await drawnCandles(page);
  assert.ok(all >= 100, `a week of hourly candles (${all})`);

  const box = await chart(page).boundingBox();
  await page.mouse.move(box.x + box.width * 0.5, box.y + 100);
  await page.mouse.wheel(0, -100);
  await tool(page, "All").waitFor();
  const zoomed = await drawnCandles(page);
  assert.equal(zoomed, Math.round(all / 1.25), "one wheel notch zooms in by 1.25");
  await chart(page).focus();
  await page.keyboard.press("+");
  assert.equal(await drawnCandles(page), Math.round(zoomed / 1.25));

  const before = await timeAt(page, 0.5);
  await page.mouse.down();
  await page.mouse.move(box.x + box.width * 0.5 + 200, box.y + 60, { steps: 8 });
  await page.mouse.up();
  const panned = await timeAt(page, 0.5);
  assert.ok(panned < before, "dragging to the right brings older candles in");

  await tool(page, "Measure").click();
  await page.mouse.move(box.x + 200, box.y + 250);
  await page.mouse.down();
  await page.mouse.move(box.x + 500, box.y + 120, { steps: 6 });
  await page.mouse.up();
  assert.equal(await tool(page, "Measure").getAttribute("aria-pressed"), "false", "Measure turns off after one ruler");
  const label = await page.locator(".chart-ruler-label text").allTextContents();
  assert.match(label[1], /^\d+ candles · \d+[dhm]/);
  assert.match(label[0], /^\+[\d,.]+ {2}\+[\d.]+%$/);
  await page.screenshot({ path: join(app.results, "candle-chart-measure.png") });

  await page.keyboard.press("0");
  await tool(page, "All").waitFor({ state: "detached" });
  assert.equal(await drawnCandles(page), all, "0 shows everything again");

  const bodies = () => page.$$eval(".candle-body", (paths) => paths.map((p) => p.getAttribute("d")).join(""));
  const realBodies = await bodies();
  const types = [
    ["Hollow candles", ".candle-bars.is-hollow .candle-body"],
    ["OHLC bars", ".candle-bars:not(.is-hollow) .candle-group .candle-wick"],
    ["Line", ".candle-bars.is-line .candle-line"],
    ["Area", ".candle-bars.is-area .candle-area"],
    ["Heikin Ashi", ".candle-bars .candle-body"],
    ["Candles", ".candle-bars:not(.is-hollow) .candle-body"],
  ];
  let current = "Candles";
  for (const [type, drawn] of types) {
    await inMenu(page, current, type, "Chart type");
    current = type;
    await page.locator(drawn).first().waitFor();
    await tool(page, type).waitFor();
    if (type === "OHLC bars") assert.equal(await page.locator(".candle-body").count(), 0, "bars have no bodies");
    if (type === "Heikin Ashi") {
      await page.locator(".candle-heikin-tag").waitFor();
      await page.waitForFunction((real) => [...document.querySelectorAll(".candle-body")].map((p) => p.getAttribute("d")).join("") !== real, realBodies);
    }
  }
  assert.equal(await bodies(), realBodies, "back on candles the real candles are drawn");

  await page.reload();
  await chart(page).waitFor();
  await tool(page, "Candles").waitFor();
});

test("zoomed into the left end the chart loads older candles", async () => {
  app = await open();
  const { page } = app;
  await chart(page).waitFor();
  const first = await timeAt(page, 0);
  assert.equal(await pageBack(page), "loaded");
  await page.keyboard.press("0");
  const older = await timeAt(page, 0);
  assert.ok(older < first - 30 * 86_400_000, "a page of older candles is in front");
});

test("an RSI pane and a drawing, the drawing kept after a reload", async () => {
  app = await open();
  const { page } = app;
  await chart(page).waitFor();
  await inMenu(page, "Indicators", "+ RSI");
  await page.keyboard.press("Escape");
  await tool(page, "Indicators 1").waitFor();
  await page.locator(".ind-pane .ind-legend", { hasText: /^RSI 14 {2}· {2}\d/ }).waitFor();
  assert.deepEqual(await page.locator(".ind-pane .ind-axis").allTextContents(), ["30", "70"]);

  await inMenu(page, "Draw", /^Horizontal line/);
  await tool(page, "Drawing horizontal line").waitFor();
  const box = await chart(page).boundingBox();
  await page.mouse.click(box.x + 300, box.y + 120);
  await page.locator(".chart-drawing.is-hline").waitFor();
  await tool(page, "Draw 1").waitFor();
  await page.mouse.move(box.x + 500, box.y + 200);
  await page.screenshot({ path: join(app.results, "candle-chart-1100.png") });

  await page.reload();
  await chart(page).waitFor();
  await page.locator(".chart-drawing.is-hline").waitFor();
  await page.locator(".ind-pane .ind-legend", { hasText: /^RSI 14/ }).waitFor();
  await page.mouse.click(box.x + 400, box.y + 120);
  await page.getByRole("button", { name: "Take away this drawing" }).click();
  await tool(page, "Draw").waitFor();
  assert.equal(await page.locator(".chart-drawing").count(), 0);
});

test("Export copies a PNG of the chart and saves the candles on screen as CSV", async () => {
  app = await open();
  const { page } = app;
  await chart(page).waitFor();
  await chart(page).focus();
  for (let i = 0; i < 3; i++) await page.keyboard.press("+");
  const visible = await drawnCandles(page);
  const box = await chart(page).boundingBox();
  await page.mouse.move(box.x + 300, box.y + 150);

  await inMenu(page, "Export", /^Copy picture/);
  const status = page.getByRole("dialog", { name: "Export" }).getByRole("status");
  await status.filter({ hasText: "Picture copied. Paste it anywhere." }).waitFor();
  const png = Buffer.from(
    await page.evaluate(async () => {
      const [item] = await navigator.clipboard.read();
      return [...new Uint8Array(await (await item.getType("image/png")).arrayBuffer())];
    }),
  );
  writeFileSync(join(app.results, "candle-chart-picture.png"), png);
  assert.equal(png.subarray(1, 4).toString(), "PNG");
  assert.equal(png.readUInt32BE(16), Math.round(2 * box.width), "two device pixels per CSS pixel");
  assert.equal(png.readUInt32BE(20), Math.round(2 * (box.height + 24)), "with the caption band above");

  await page.getByRole("dialog", { name: "Export" }).getByRole("button", { name: /^Save candles as CSV/ }).click();
  await status.filter({ hasText: /^Saved to / }).waitFor();
  const path = (await status.textContent()).slice("Saved to ".length);
  assert.match(path, /VELMAR reports\/BTCUSDT 1h \d{4}-\d\d-\d\d to \d{4}-\d\d-\d\d\.csv$/);
  const lines = readFileSync(path, "utf8").trim().split("\n");
  assert.equal(lines.length, visible + 1, "a header and one line per candle on screen");
  await page.getByRole("dialog", { name: "Export" }).getByRole("button", { name: "Show in folder" }).waitFor();
});

test("at the smallest window the chart and its tools fit", async () => {
  app = await open({ viewport: { width: 500, height: 350 } });
  const { page } = app;
  await chart(page).waitFor();
  await inMenu(page, "Indicators", "+ MACD");
  const menu = await page.getByRole("dialog", { name: "Indicators" }).boundingBox();
  assert.ok(menu.x >= 0 && menu.x + menu.width <= 500, "the menu stays inside the window");
  await page.screenshot({ path: join(app.results, "candle-chart-500-menu.png") });
  await page.keyboard.press("Escape");
  const toolbar = await page.locator(".chart-toolbar").boundingBox();
  assert.ok(toolbar.x >= 0 && toolbar.x + toolbar.width <= 500);
  await page.mouse.move(250, 200);
  await page.screenshot({ path: join(app.results, "candle-chart-500.png") });
});

// Work per update (input, render, commit, style and layout), then the frame intervals of a drag.
async function frameTimes(page) {
  return page.evaluate(async () => {
    const svg = document.querySelector(".candle-svg");
    const box = svg.getBoundingClientRect();
    const task = () => new Promise((resolve) => {
      const channel = new MessageChannel();
      channel.port1.onmessage = resolve;
      channel.port2.postMessage(0);
    });
    const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
    const settle = async () => {
      await task();
      svg.getBoundingClientRect();
    };
    const wheel = (deltaY, at) =>
      svg.dispatchEvent(new WheelEvent("wheel", { deltaY, clientX: box.left + box.width * at, clientY: box.top + 100, bubbles: true, cancelable: true }));
    const pointer = (type, x) =>
      svg.dispatchEvent(
        new PointerEvent(type, { pointerId: 1, isPrimary: true, button: type === "pointermove" ? -1 : 0, buttons: type === "pointerup" ? 0 : 1, clientX: x, clientY: box.top + 150, bubbles: true }),
      );
    const zoom = [];
    for (let i = 0; i < 40; i++) {
      const t0 = performance.now();
      wheel(i < 20 ? -100 : 100, 0.6);
      await settle();
      zoom.push(performance.now() - t0);
      await frame();
    }
    for (let i = 0; i < 6; i++) {
      wheel(-100, 0.9);
      await settle();
    }
    const pan = [];
    const x0 = box.left + 300;
    pointer("pointerdown", x0);
    for (let i = 1; i <= 60; i++) {
      const t0 = performance.now();
      pointer("pointermove", x0 + (i <= 30 ? i : 60 - i) * 8);
      await settle();
      pan.push(performance.now() - t0);
      await frame();
    }
    pointer("pointerup", x0);
    const sorted = (list) => [...list].sort((a, b) => a - b);
    const summary = (list) => ({ median: sorted(list)[list.length >> 1], p95: sorted(list)[Math.floor(list.length * 0.95)], max: sorted(list).at(-1) });
    return { zoom: summary(zoom), pan: summary(pan) };
  });
}

test("pan and zoom over 10,000 candles take less than a frame", async () => {
  app = await open();
  const { page } = app;
  await chart(page).waitFor();
  // Page back until the pager holds 10,000 candles.
  let outcome = "loaded";
  for (let pages = 0; pages < 12 && outcome === "loaded"; pages++) outcome = await pageBack(page);
  assert.equal(outcome, "start", "the pager stops at 10,000 candles");
  await page.keyboard.press("0");
  const times = await frameTimes(page);
  const text = (s) => `median ${s.median.toFixed(1)} ms, p95 ${s.p95.toFixed(1)} ms, max ${s.max.toFixed(1)} ms`;
  console.log(`10,000 candles: zoom ${text(times.zoom)}; pan ${text(times.pan)}`);
  assert.ok(times.zoom.median < 16, `zoom: ${text(times.zoom)}`);
  assert.ok(times.pan.median < 16, `pan: ${text(times.pan)}`);
});

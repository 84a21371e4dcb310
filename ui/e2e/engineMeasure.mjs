// Browser measurements of the Engine view against the real core (not part of `npm run e2e`; the
// figures depend on the machine's load):
//   node --test e2e/engineMeasure.mjs
// 1. From the click on Run backtest to the verdict drawn, on a stored 100,000-candle dataset.
// 2. Scrolling the trades table of a report with about 2,000 trades: the time between frames.
// Each prints its figures; the limits are 500 ms and 16 ms a frame. The page asks for answers
// without content coding, as the window's transport carries them: the loopback host otherwise
// compresses each answer, and the first test also prints that figure.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { startEngine, swingingCsv } from "./engineSetup.mjs";
import { chooseDataset, clickToVerdict } from "./verdictTiming.mjs";

const spec = (symbol) => ({
  symbol,
  venue: "UNVERIFIED",
  baseCurrency: "SW",
  quoteCurrency: "USD",
  intervalSeconds: 3600,
  timestampFormat: "unix_millis",
  source: "Measurement candles",
});

let engine;
let app;
before(async () => {
  engine = await startEngine();
  await engine.call("dataset_import", { csv: swingingCsv(100_000, 3600), fileName: "swing-100k.csv", spec: { ...spec("SWINGHUNDRED") } });
  // About 2,000 trades: the strategy trades once every 37.7 candles of these swings.
  await engine.call("dataset_import", { csv: swingingCsv(75_400, 3600), fileName: "swing-2000.csv", spec: { ...spec("SWINGTRADES") } });
  app = await engine.open();
  await app.page.setExtraHTTPHeaders({ "Accept-Encoding": "identity" });
  await app.page.getByRole("button", { name: "Maximize Engine" }).click();
});
after(async () => {
  await engine.close();
});

test("Run backtest on a stored 100,000-candle dataset draws the verdict within 500 ms", async () => {
  const { page } = app;
  await chooseDataset(page, "SWINGHUNDRED");
  const figures = [];
  for (let i = 0; i < 5; i++) {
    figures.push(await clickToVerdict(page));
  }
  await page.setExtraHTTPHeaders({});
  const compressed = await clickToVerdict(page);
  await page.setExtraHTTPHeaders({ "Accept-Encoding": "identity" });
  console.log(`with the loopback host's content coding: ${Math.round(compressed.total)} ms (core answer ${Math.round(compressed.core)} ms)`);
  const ms = (f) => `${Math.round(f.total)} ms (core answer ${Math.round(f.core)} ms)`;
  console.log(`click to verdict, 100,000 candles: ${figures.map(ms).join(", ")}`);
  const best = Math.min(...figures.map((f) => f.total));
  const median = figures.map((f) => f.total).sort((a, b) => a - b)[2];
  console.log(`best ${Math.round(best)} ms, median ${Math.round(median)} ms`);
  assert.ok(median < 500, `median ${Math.round(median)} ms`);
});

test("scrolling the trades table of a 2,000-trade report keeps every frame under 16 ms", async () => {
  const { page } = app;
  await chooseDataset(page, "SWINGTRADES");
  await clickToVerdict(page);
  const trades = page.getByRole("region", { name: "Trades" });
  await trades.waitFor();
  const note = await trades.locator(".run-card-note").first().textContent();
  console.log(`trades card: ${note}`);
  await trades.scrollIntoViewIfNeeded();
  const box = await trades.boundingBox();
  await page.mouse.move(box.x + box.width / 2, Math.min(box.y + 60, 600));

  // Per frame: the gap since the last frame, and the main thread's work from the frame's callbacks
  // until its rendering is done (a message posted in the frame runs right after it).
  await page.evaluate(() => {
    const frames = (window.__frames = { gaps: [], work: [] });
    const channel = new MessageChannel();
    let last = null;
    let start = 0;
    channel.port1.onmessage = () => frames.work.push(performance.now() - start);
    const tick = (t) => {
      if (last !== null) frames.gaps.push(t - last);
      last = t;
      start = performance.now();
      channel.port2.postMessage(0);
      if (!window.__stop) requestAnimationFrame(tick);
    };
    window.__stop = false;
    requestAnimationFrame(tick);
  });
  for (let i = 0; i < 40; i++) {
    await page.mouse.wheel(0, i < 20 ? 120 : -120);
    await page.waitForTimeout(40);
  }
  const { gaps, work } = await page.evaluate(() => {
    window.__stop = true;
    return window.__frames;
  });
  const sorted = (list) => [...list].sort((a, b) => a - b);
  const at = (list, q) => list[Math.min(list.length - 1, Math.floor(list.length * q))];
  const g = sorted(gaps);
  const w = sorted(work);
  console.log(
    `${g.length} frames while scrolling: between frames median ${at(g, 0.5).toFixed(1)} ms, max ${g.at(-1).toFixed(1)} ms, ` +
      `${g.filter((x) => x > 20).length} over 20 ms; work per frame median ${at(w, 0.5).toFixed(1)} ms, ` +
      `95th ${at(w, 0.95).toFixed(1)} ms, max ${w.at(-1).toFixed(1)} ms`,
  );
  assert.ok(w.at(-1) < 16, `the longest frame took ${w.at(-1).toFixed(1)} ms`);
  assert.equal(g.filter((x) => x > 20).length, 0, "no frame was dropped");
});

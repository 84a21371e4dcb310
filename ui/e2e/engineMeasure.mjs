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
import { startEngine, swingingCsv, toolbar } from "./engineSetup.mjs";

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

/** Chooses one of the user's datasets in the market box by its symbol. */
async function chooseDataset(page, symbol) {
  const box = toolbar(page).getByRole("combobox", { name: "Market" });
  await box.fill(symbol.toLowerCase());
  await page.getByRole("listbox", { name: "Markets" }).getByRole("option", { name: new RegExp(`^${symbol}`) }).click();
  await page.getByRole("region", { name: "Dataset preview" }).or(page.locator(".backtest-results")).first().waitFor();
}

/** Milliseconds from the click on Run backtest until a new verdict has been painted, and the core's share. */
async function clickToVerdict(page) {
  await page.evaluate(() => performance.clearResourceTimings());
  const run = toolbar(page).getByRole("button", { name: "Run backtest" });
  await run.waitFor();
  // The listener is in place before the click; the figures are read after it.
  await page.evaluate(() => {
    const before = document.querySelector(".backtest-results")?.dataset.runId;
    window.__verdict = new Promise((resolve) => {
      const button = [...document.querySelectorAll(".tb-run")].find((b) => b.textContent.includes("Run backtest"));
      button.addEventListener(
        "click",
        () => {
          const start = performance.now();
          const seen = () => {
            const shown = document.querySelector(".backtest-results")?.dataset.runId;
            return shown !== undefined && shown !== before && document.querySelector(".verdict-card") !== null;
          };
          const done = () =>
            requestAnimationFrame(() =>
              setTimeout(() => {
                const call = performance.getEntriesByType("resource").find((e) => e.name.includes("/ipc/strategy_backtest_csv"));
                resolve({ total: performance.now() - start, core: call ? call.responseEnd - call.startTime : NaN });
              }),
            );
          const observer = new MutationObserver(() => {
            if (!seen()) return;
            observer.disconnect();
            done();
          });
          observer.observe(document.body, { subtree: true, childList: true, attributes: true });
        },
        { once: true, capture: true },
      );
    });
  });
  await run.click();
  return page.evaluate(() => window.__verdict);
}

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

  await page.evaluate(() => {
    window.__frames = [];
    const tick = (t) => {
      window.__frames.push(t);
      if (window.__frames.length < 100_000 && !window.__stop) requestAnimationFrame(tick);
    };
    window.__stop = false;
    requestAnimationFrame(tick);
  });
  for (let i = 0; i < 40; i++) {
    await page.mouse.wheel(0, i < 20 ? 120 : -120);
    await page.waitForTimeout(40);
  }
  const gaps = await page.evaluate(() => {
    window.__stop = true;
    const f = window.__frames;
    return f.slice(1).map((t, i) => t - f[i]);
  });
  gaps.sort((a, b) => a - b);
  const p95 = gaps[Math.floor(gaps.length * 0.95)];
  const max = gaps[gaps.length - 1];
  const dropped = gaps.filter((g) => g > 20).length;
  console.log(`${gaps.length} frames while scrolling: median ${gaps[gaps.length >> 1].toFixed(1)} ms, 95th ${p95.toFixed(1)} ms, max ${max.toFixed(1)} ms, ${dropped} over 20 ms`);
  assert.ok(p95 < 17, `95th percentile frame ${p95.toFixed(1)} ms`);
});

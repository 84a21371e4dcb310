// The page's first frame in chromium, against the real core: the start-up mark is what it draws,
// and it does not wait for the core's first answers (the explorer listing is held back for two
// seconds here). The page's files are handed over as the window's own scheme handler serves them,
// as stored bytes; the times from navigation to the first frame, that way and as this loopback host
// serves them (compressing each file on the fly), are written to first-frame.json.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { chromium } from "playwright-core";
import { RESULTS } from "./page.mjs";
import { startPageHost } from "./pageHost.mjs";

const browserPath = () =>
  process.env.VELMAR_CHROMIUM || execFileSync("sh", ["-c", "command -v chromium || command -v chromium-browser"], { encoding: "utf8" }).trim();

const HELD_MS = 2000;

let host;
let browser;
before(async () => {
  host = await startPageHost();
  browser = await chromium.launch({ executablePath: browserPath() });
});
after(async () => {
  await browser.close();
  await host.close();
});

/** Times in the page, from navigation: the first contentful paint, the mark's arrival and the explorer listing's answer. */
function recordStart() {
  window.__start = { answers: {} };
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) window.__start[entry.name] = entry.startTime;
  }).observe({ type: "paint", buffered: true });
  new MutationObserver(() => {
    if (window.__start.mark === undefined && document.querySelector(".startup-mark")) window.__start.mark = performance.now();
  }).observe(document, { childList: true, subtree: true });
  const fetchOnce = window.fetch;
  window.fetch = async (...args) => {
    const answer = await fetchOnce(...args);
    const name = String(args[0]).split("/ipc/")[1];
    if (name && window.__start.answers[name] === undefined) window.__start.answers[name] = performance.now();
    return answer;
  };
}

async function openPage(viewport, { storedBytes }) {
  const page = await browser.newPage({ viewport });
  await page.addInitScript(recordStart);
  if (storedBytes) {
    await page.route(/\/assets\//, async (route) => {
      const response = await route.fetch({ headers: { ...route.request().headers(), "accept-encoding": "identity" } });
      await route.fulfill({ response });
    });
  }
  await page.route(/\/ipc\/explorer_list$/, async (route) => {
    await new Promise((resolve) => setTimeout(resolve, HELD_MS));
    await route.continue();
  });
  return page;
}

const startTimes = (page) => page.evaluate(() => window.__start);

test("the first frame shows the start-up mark before the core has answered, at both window sizes", async () => {
  const figures = {};
  for (const viewport of [
    { width: 1100, height: 720 },
    { width: 500, height: 350 },
  ]) {
    const page = await openPage(viewport, { storedBytes: true });
    await page.goto(host.url);
    await page.locator(".startup-mark").waitFor();
    await page.screenshot({ path: join(RESULTS, `fit-first-frame-${viewport.width}x${viewport.height}.png`) });
    await page.waitForFunction(() => window.__start.answers.explorer_list !== undefined, null, { timeout: 10_000 });
    const times = await startTimes(page);
    assert.ok(times.mark !== undefined && times["first-contentful-paint"] !== undefined, "the mark and the first contentful frame were seen");
    assert.ok(times.mark <= times["first-contentful-paint"], "the first contentful frame has the mark in it");
    assert.ok(times.answers.explorer_list > times["first-contentful-paint"] + HELD_MS / 2, "the first frame did not wait for the explorer's listing");
    figures[`${viewport.width}x${viewport.height}`] = { firstContentfulPaintMs: Math.round(times["first-contentful-paint"]), markMs: Math.round(times.mark) };
    await page.close();
  }
  const served = await openPage({ width: 1100, height: 720 }, { storedBytes: false });
  await served.goto(host.url);
  await served.waitForFunction(() => window.__start["first-contentful-paint"] !== undefined, null, { timeout: 10_000 });
  figures["1100x720, as the loopback host serves the files"] = { firstContentfulPaintMs: Math.round((await startTimes(served))["first-contentful-paint"]) };
  await served.close();
  writeFileSync(join(RESULTS, "first-frame.json"), `${JSON.stringify(figures, null, 2)}\n`);
});

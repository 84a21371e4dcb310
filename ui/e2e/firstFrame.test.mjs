// The page's first frame in chromium, against the real core. The host document draws the still
// start-up mark itself, styled inline, so the first frame waits neither for the page script and its
// style sheet nor for the core's first answers (the explorer listing is held back for two seconds
// here); the page's own mark then takes over in the same place. The times from navigation over
// RUNS loads at each window size, with the machine's load, are written to first-frame.json.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { writeFileSync } from "node:fs";
import { loadavg } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { chromium } from "playwright-core";
import { RESULTS } from "./page.mjs";
import { startPageHost } from "./pageHost.mjs";

const browserPath = () =>
  process.env.VELMAR_CHROMIUM || execFileSync("sh", ["-c", "command -v chromium || command -v chromium-browser"], { encoding: "utf8" }).trim();

const HELD_MS = 2000;
const RUNS = 8;
const VIEWPORTS = [
  { width: 1100, height: 720 },
  { width: 500, height: 350 },
];
// The page script and its style sheet.
const PAGE_FILES = /\/assets\/index-[^/]*\.(js|css)$/;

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

/**
 * Times in the page, from navigation: the paints, the page's mark's arrival, the hand-over (the
 * document's mark removed, and whether the page's mark stood there then) and the core's answers.
 */
function recordStart() {
  window.__start = { answers: {} };
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) window.__start[entry.name] = entry.startTime;
  }).observe({ type: "paint", buffered: true });
  let seenDocumentMark = false;
  new MutationObserver(() => {
    const start = window.__start;
    if (start.mark === undefined && document.querySelector(".startup-mark")) start.mark = performance.now();
    if (document.querySelector(".startup-mark-document")) seenDocumentMark = true;
    else if (seenDocumentMark && start.handover === undefined) {
      start.handover = performance.now();
      start.markAtHandover = document.querySelector(".startup-mark") !== null;
    }
  }).observe(document, { childList: true, subtree: true });
  const fetchOnce = window.fetch;
  window.fetch = async (...args) => {
    const answer = await fetchOnce(...args);
    const name = String(args[0]).split("/ipc/")[1];
    if (name && window.__start.answers[name] === undefined) window.__start.answers[name] = performance.now();
    return answer;
  };
}

async function openPage(options) {
  const page = await browser.newPage(options);
  await page.addInitScript(recordStart);
  await page.route(/\/ipc\/explorer_list$/, async (route) => {
    await new Promise((resolve) => setTimeout(resolve, HELD_MS));
    await route.continue().catch(() => {}); // the page may have closed meanwhile
  });
  return page;
}

/** Holds the page script and style sheet back until the returned function is called. */
async function holdPageFiles(page) {
  let release;
  const released = new Promise((resolve) => (release = resolve));
  await page.route(PAGE_FILES, async (route) => {
    await released;
    await route.continue();
  });
  return release;
}

const startTimes = (page) => page.evaluate(() => window.__start);
const painted = (page, name) =>
  page
    .waitForFunction((n) => window.__start[n] !== undefined, name, { timeout: 10_000 })
    .catch(() => assert.fail(`no ${name} within 10 s`));

/** The box of a covering's image and the covering's background colour. */
const markLook = (page, cover, image) =>
  page.evaluate(
    ([c, i]) => {
      const box = document.querySelector(i).getBoundingClientRect();
      return { box: [box.x, box.y, box.width, box.height], background: getComputedStyle(document.querySelector(c)).backgroundColor };
    },
    [cover, image],
  );

test("the host document paints the mark while the page script and style sheet are held back, and the page's mark takes over in place", async () => {
  for (const viewport of VIEWPORTS) {
    const size = `${viewport.width}x${viewport.height}`;
    const page = await openPage({ viewport });
    const release = await holdPageFiles(page);
    await page.goto(host.url, { waitUntil: "commit" });
    await painted(page, "first-contentful-paint");
    await page.waitForFunction(() => document.querySelector(".startup-mark-document img")?.complete);
    assert.equal(await page.locator("#root > *").count(), 0, "the page script has not run");
    const before = await markLook(page, ".startup-mark-document", ".startup-mark-document img");
    assert.deepEqual(before.box, [(viewport.width - 168) / 2, (viewport.height - 168) / 2, 168, 168]);
    await page.screenshot({ path: join(RESULTS, `first-frame-document-${size}.png`) });

    release();
    await page.waitForFunction(() => window.__start.handover !== undefined, null, { timeout: 10_000 });
    const times = await startTimes(page);
    assert.ok(times.markAtHandover, "the page's mark stood beneath when the document's left");
    assert.deepEqual(await markLook(page, ".startup-mark", ".startup-mark-image"), before, "the mark did not move or change its ground");
    await page.screenshot({ path: join(RESULTS, `first-frame-page-${size}.png`) });
    await page.close();
  }
});

test("under reduced motion the host document's mark is not shown and does not stay behind", async () => {
  const page = await openPage({ viewport: VIEWPORTS[0], reducedMotion: "reduce" });
  const release = await holdPageFiles(page);
  await page.goto(host.url, { waitUntil: "commit" });
  await painted(page, "first-paint");
  assert.equal(await page.locator(".startup-mark-document").evaluate((e) => getComputedStyle(e).display), "none");
  release();
  await page.waitForSelector(".app-topbar");
  await page.waitForFunction(() => window.__start.handover !== undefined);
  assert.equal(await page.locator(".startup-mark, .startup-mark-document").count(), 0);
  await page.close();
});

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

test("every load paints its first frame before the page script has run and before the core has answered", async () => {
  const figures = { runs: RUNS, loadAverageBefore: Number(loadavg()[0].toFixed(1)) };
  for (const viewport of VIEWPORTS) {
    const runs = [];
    for (let i = 0; i < RUNS; i++) {
      const page = await openPage({ viewport });
      await page.goto(host.url);
      await page.waitForFunction(() => window.__start.handover !== undefined, null, { timeout: 10_000 });
      const times = await startTimes(page);
      const fcp = times["first-contentful-paint"];
      assert.ok(fcp < times.mark, "the first contentful frame came before the page's own mark");
      assert.equal(times.answers.explorer_list, undefined, "the frames so far did not wait for the explorer's listing");
      runs.push({ fcp, mark: times.mark, handover: times.handover });
      await page.close();
    }
    const summary = (key) => ({ median: Math.round(median(runs.map((r) => r[key]))), max: Math.round(Math.max(...runs.map((r) => r[key]))) });
    figures[`${viewport.width}x${viewport.height}`] = {
      firstContentfulPaintMs: summary("fcp"),
      pageMarkMs: summary("mark"),
      handoverMs: summary("handover"),
    };
  }
  figures.loadAverageAfter = Number(loadavg()[0].toFixed(1));
  writeFileSync(join(RESULTS, "first-frame.json"), `${JSON.stringify(figures, null, 2)}\n`);
});

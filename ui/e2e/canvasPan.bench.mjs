// Panning a 2,000-node graph on the strategy canvas, measured in chromium against the real core.
// Run by hand after a build: `node e2e/canvasPan.bench.mjs` (VELMAR_PAGE_HOST names the host).
// It saves a grid of 2,000 nodes with 1,960 cables, opens it at three zoom levels, drags the view
// with the mouse in a circle for a few seconds and reports, per zoom:
// - frame intervals from requestAnimationFrame, and how many frames came late (an interval over
//   25 ms: a frame that took more than its 16.7 ms);
// - the main thread's tasks from a Chrome trace of a second pan (each pointer move, script and
//   rendering update), with how many took more than 16 ms, and where the main thread's time went
//   (self time of scripts, style, layout, layerizing, painting and hit tests, summed over the pan).
import { chromium } from "playwright-core";
import { callCore, startPageHost } from "./pageHost.mjs";
import { chromiumPath, waitForFrame } from "./page.mjs";

const COLUMNS = 50;
const ROWS = 40;
const PAN_MS = 3000;
/** One circle of 300 by 250 px takes this long: about 1,100 px of pan a second. */
const CIRCLE_MS = 1600;
const BUDGET_MS = 16;
/** An interval this long means at least one frame was not drawn in time (60 Hz frames are 16.7 ms apart). */
const DROPPED_MS = 25;

function grid() {
  const nodes = [];
  const edges = [];
  for (let row = 0; row < ROWS; row++) {
    for (let col = 0; col < COLUMNS; col++) {
      const id = `n${row}-${col}`;
      const kind = col === 0 ? "official.price_series@1" : col % 3 === 0 ? "official.rsi@1" : "official.sma@1";
      nodes.push({ id, kind, x: col * 300, y: row * 180, params: col === 0 ? {} : { period: 3 } });
      if (col > 0) edges.push({ id: `e${row}-${col}`, source: `n${row}-${col - 1}`, sourcePort: "value", target: id, targetPort: "series" });
    }
  }
  return { nodes, edges };
}

const quantile = (sorted, q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
const summary = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return {
    count: sorted.length,
    p50: quantile(sorted, 0.5).toFixed(2),
    p95: quantile(sorted, 0.95).toFixed(2),
    p99: quantile(sorted, 0.99).toFixed(2),
    max: sorted[sorted.length - 1].toFixed(2),
  };
};

/** The renderer main thread's complete events in a Chrome trace, in start order, outer before inner. */
function mainThreadEvents(trace) {
  const events = JSON.parse(trace.toString()).traceEvents;
  const main = events.find((e) => e.ph === "M" && e.name === "thread_name" && e.args?.name === "CrRendererMain");
  // An event still open when tracing stopped has no duration.
  const complete = (e) => e.pid === main?.pid && e.tid === main?.tid && e.ph === "X" && typeof e.dur === "number";
  return events.filter(complete).sort((a, b) => a.ts - b.ts || b.dur - a.dur);
}

/** The durations in ms of the main thread's tasks: input handling, scripts and rendering updates. */
const mainThreadTasks = (events) => events.filter((e) => e.name === "ThreadControllerImpl::RunTask").map((e) => e.dur / 1000);

const WORK = { FunctionCall: "script", UpdateLayoutTree: "style", Layout: "layout", PrePaint: "prePaint", Paint: "paint", Layerize: "layerize", HitTest: "hitTest" };

/** Milliseconds of each kind of work, each event counted without the events nested in it. */
function mainThreadWork(events) {
  const work = Object.fromEntries(Object.values(WORK).map((k) => [k, 0]));
  const open = [];
  const add = (name, ms) => {
    if (WORK[name]) work[WORK[name]] += ms;
  };
  for (const e of events) {
    while (open.length && open[open.length - 1].ts + open[open.length - 1].dur <= e.ts) open.pop();
    if (open.length) add(open[open.length - 1].name, -e.dur / 1000);
    add(e.name, e.dur / 1000);
    open.push(e);
  }
  return Object.fromEntries(Object.entries(work).map(([k, v]) => [k, Math.round(v)]));
}

/** A screen point near the pane's lower right corner that lies on the bare pane, where a drag pans the view. */
async function panStart(page) {
  return page.evaluate(() => {
    const pane = document.querySelector(".react-flow__pane").getBoundingClientRect();
    const m = new DOMMatrix(getComputedStyle(document.querySelector(".react-flow__viewport")).transform);
    // Between four nodes of the grid: right of a node's 240 units and below its 128.
    const flowX = (pane.right - 80 - pane.x - m.e) / m.a;
    const flowY = (pane.bottom - 80 - pane.y - m.f) / m.a;
    for (let dc = 0; dc < 4; dc++) {
      for (let dr = 0; dr < 4; dr++) {
        const x = pane.x + m.e + ((Math.floor(flowX / 300) - dc) * 300 + 270) * m.a;
        const y = pane.y + m.f + ((Math.floor(flowY / 180) - dr) * 180 + 154) * m.a;
        if (document.elementFromPoint(x, y)?.classList.contains("react-flow__pane")) return { x, y };
      }
    }
    throw new Error("no bare pane to start a pan on");
  });
}

const call = (host, name, args) => callCore(host.url, name, args);

/** Drags the view in circles for PAN_MS from a point between nodes; answers the frame intervals. */
async function pan(page, traced, browser) {
  const transform = () => page.locator(".react-flow__viewport").evaluate((v) => v.style.transform);
  const before = await transform();
  const start = await panStart(page);
  await page.evaluate(() => {
    window.__frames = [];
    window.__stop = false;
    const tick = (t) => {
      window.__frames.push(t);
      if (!window.__stop) requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  });
  if (traced) await browser.startTracing(page, { categories: ["toplevel", "devtools.timeline"] });
  await page.mouse.move(start.x, start.y);
  await page.mouse.down();
  const began = Date.now();
  // The pointer's place follows the clock, so a slow page gets larger steps, not a slower pan.
  for (let elapsed = 0; elapsed < PAN_MS; elapsed = Date.now() - began) {
    const a = (elapsed / CIRCLE_MS) * Math.PI * 2;
    await page.mouse.move(start.x - 300 + Math.cos(a) * 300, start.y - 250 + Math.sin(a) * 250);
  }
  await page.mouse.up();
  const trace = traced ? await browser.stopTracing() : null;
  const frames = await page.evaluate(() => {
    window.__stop = true;
    return window.__frames;
  });
  if ((await transform()) === before) throw new Error("the drag did not pan the view");
  return { intervals: frames.slice(1).map((t, i) => t - frames[i]), trace };
}

async function measure(browser, host, zoom) {
  const { id } = await call(host, "explorer_create", { parent: null, kind: "environment", name: `Pan at ${zoom}` });
  await call(host, "environment_save", { id, graph: { formatVersion: 1, ...grid(), viewport: { x: 40, y: 40, zoom } } });
  const page = await browser.newPage({ viewport: { width: 1100, height: 720 } });
  await page.goto(host.url);
  await waitForFrame(page);
  await page.getByRole("treeitem", { name: `Pan at ${zoom}` }).click();
  await page.locator(".react-flow__node").first().waitFor();
  await page.waitForTimeout(1500);
  const drawn = await page.locator(".react-flow__node").count();
  // Untraced for the frame timing; traced again for the main thread's tasks (tracing slows the page).
  const plain = await pan(page, false, browser);
  const traced = await pan(page, true, browser);
  const events = mainThreadEvents(traced.trace);
  const tasks = mainThreadTasks(events);
  const late = (intervals) => intervals.filter((v) => v > DROPPED_MS).length;
  const result = {
    zoom,
    drawnNodes: drawn,
    frameIntervalsMs: { ...summary(plain.intervals), late: late(plain.intervals) },
    tracedTasksMs: { ...summary(tasks), overBudget: tasks.filter((v) => v > BUDGET_MS).length },
    tracedLateFrames: late(traced.intervals),
    tracedWorkMs: mainThreadWork(events),
  };
  await page.close();
  return result;
}

const host = await startPageHost();
const browser = await chromium.launch({ executablePath: chromiumPath() });
try {
  for (const zoom of [1, 0.4, 0.2]) console.log(JSON.stringify(await measure(browser, host, zoom)));
} finally {
  await browser.close();
  await host.close();
}

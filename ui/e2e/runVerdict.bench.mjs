// From the click on Run backtest to the verdict painted, in chromium against the real core, for the
// command benchmark's run: 100,000 one-minute candles, RSI(14) below 30 entering with a stop, a
// target and a trailing stop, the close above its SMA(20) exiting, and the environment as the
// strategy, so that each run stores its report and appends a try. Run by hand after a build:
// `node e2e/runVerdict.bench.mjs` (VELMAR_PAGE_HOST names the host, VELMAR_CHROMIUM the browser).
//
// Playwright sets the page up in a browser started here and takes the first figures; it records
// every answer's body as it arrives (decoding the 10 MB answer as text on the page's thread), which
// the user's window never does. It then lets go of the browser and the same clicks are timed again
// with nothing attached but a bare protocol session: those figures are the ones held to the limit.
// Each run prints its time and the core's share (the answer's network time), the best and the median.
import { spawn } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { chromium } from "playwright-core";
import { engineView, rsiStrategy, startEngine, swingingCsv } from "./engineSetup.mjs";
import { chromiumPath, waitForFrame } from "./page.mjs";
import { chooseDataset, clickToVerdict, clickToVerdictPlain, plainPage } from "./verdictTiming.mjs";

const RUNS = 9;
const LIMIT_MS = 150;
const VIEWPORT = { width: 1100, height: 720 };

const strategy = {
  ...rsiStrategy,
  nodes: rsiStrategy.nodes.map((n) => {
    if (n.id === "oversold") return { ...n, params: { ...n.params, level: 30 } };
    if (n.id === "entry") return { ...n, params: { stop_loss_pct: 1.5, take_profit_pct: 3, trailing_stop_pct: 1 } };
    return n;
  }),
};

// What Playwright's own launch sets that bears on timing and layout: the page's renderer is never
// treated as a background one, and scrollbars take no room.
const PLAYWRIGHT_SWITCHES = [
  "--headless",
  "--no-sandbox",
  "--no-first-run",
  "--hide-scrollbars",
  "--mute-audio",
  "--disable-renderer-backgrounding",
  "--disable-background-timer-throttling",
  "--disable-backgrounding-occluded-windows",
  "--disable-ipc-flooding-protection",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-extensions",
  "--disable-dev-shm-usage",
  "--force-color-profile=srgb",
];

/** A headless chromium with its DevTools port open on a fresh profile, and that port. */
async function startBrowser() {
  const profile = mkdtempSync(join(tmpdir(), "velmar-chromium-"));
  const args = [
    ...PLAYWRIGHT_SWITCHES,
    "--remote-debugging-port=0",
    `--user-data-dir=${profile}`,
    `--window-size=${VIEWPORT.width},${VIEWPORT.height}`,
    "about:blank",
  ];
  // In a process group of its own, so that closing it ends its helper processes too.
  const child = spawn(chromiumPath(), args, { stdio: "ignore", detached: true });
  const groupAlive = () => {
    try {
      process.kill(-child.pid, 0);
      return true;
    } catch {
      return false;
    }
  };
  const close = async () => {
    if (groupAlive()) process.kill(-child.pid, "SIGTERM");
    for (let i = 0; i < 100 && groupAlive(); i++) await new Promise((r) => setTimeout(r, 50));
    if (groupAlive()) process.kill(-child.pid, "SIGKILL");
    rmSync(profile, { recursive: true, force: true, maxRetries: 10 });
  };
  const portFile = join(profile, "DevToolsActivePort");
  const written = () => existsSync(portFile) && /^\d+\n/.test(readFileSync(portFile, "utf8"));
  for (let i = 0; i < 200 && !written(); i++) await new Promise((r) => setTimeout(r, 50));
  if (!written()) {
    await close();
    throw new Error("chromium did not open its DevTools port");
  }
  return { port: readFileSync(portFile, "utf8").split("\n")[0], close };
}

function report(label, figures) {
  const ms = (f) => `${Math.round(f.total)} ms (core answer ${Math.round(f.core)} ms)`;
  console.log(`${label}: ${figures.map(ms).join(", ")}`);
  const totals = figures.map((f) => f.total).sort((a, b) => a - b);
  const cores = figures.map((f) => f.core).sort((a, b) => a - b);
  const median = totals[Math.floor(figures.length / 2)];
  console.log(
    `  best ${Math.round(totals[0])} ms, median ${Math.round(median)} ms (core answer median ${Math.round(cores[Math.floor(figures.length / 2)])} ms)`,
  );
  return median;
}

const engine = await startEngine();
const browser = await startBrowser();
let plain = null;
try {
  await engine.call("environment_save", { id: engine.environment.id, graph: strategy });
  const spec = {
    symbol: "SWINGMINUTES",
    venue: "UNVERIFIED",
    baseCurrency: "SW",
    quoteCurrency: "USD",
    intervalSeconds: 60,
    timestampFormat: "unix_millis",
    source: "Measurement candles",
  };
  await engine.call("dataset_import", { csv: swingingCsv(100_000, 60), fileName: "swing-minutes.csv", spec });

  const driver = await chromium.connectOverCDP(`http://127.0.0.1:${browser.port}`);
  // The browser's own first tab: a tab opened beside it would run as a background one once the driver leaves.
  const [page] = driver.contexts()[0].pages();
  await page.setViewportSize(VIEWPORT);
  await page.goto(engine.host.url);
  await waitForFrame(page);
  await page.getByRole("tree", { name: "Folders and environments" }).getByRole("treeitem", { name: "RSI swing" }).click();
  await page.locator(".document-tab.is-active", { hasText: "RSI swing" }).waitFor();
  if (!(await engineView(page).isVisible())) await page.keyboard.press("Control+j");
  await page.getByRole("button", { name: "Maximize Engine" }).click();
  await chooseDataset(page, "SWINGMINUTES");
  await clickToVerdict(page);
  const recorded = [];
  for (let i = 0; i < RUNS; i++) recorded.push(await clickToVerdict(page));
  const url = page.url();
  await driver.close();

  plain = await plainPage(browser.port, url);
  // The viewport Playwright emulated ends with it; the window's own is shorter.
  await plain.send("Emulation.setDeviceMetricsOverride", { ...VIEWPORT, deviceScaleFactor: 1, mobile: false });
  const shown = await plain.evaluate("[innerWidth, innerHeight].join('x')");
  if (shown !== `${VIEWPORT.width}x${VIEWPORT.height}`) throw new Error(`the page shows ${shown}`);
  await clickToVerdictPlain(plain);
  const figures = [];
  for (let i = 0; i < RUNS; i++) figures.push(await clickToVerdictPlain(plain));
  console.log("click to verdict, 100,000 one-minute candles");
  report("with Playwright recording the answers", recorded);
  const median = report("with no driver attached", figures);
  console.log(`  limit ${LIMIT_MS} ms`);
  if (median >= LIMIT_MS) process.exitCode = 1;
} finally {
  plain?.close();
  await browser.close();
  await engine.close();
}

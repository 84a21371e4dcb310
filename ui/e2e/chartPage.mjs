// The candle chart's test page (e2e/chart-page) in Debian's chromium against the real core: the
// page is built apart from the product's page and served on the host's own origin, with the
// host's content security policy, so its calls reach velmar-page-host like the product's page.
import { execFile, execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { extname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { promisify } from "node:util";
import { chromium } from "playwright-core";
import { RESULTS } from "./page.mjs";
import { startPageHost } from "./pageHost.mjs";

const UI = fileURLToPath(new URL("../", import.meta.url));
const DIST = join(UI, "e2e/chart-page/dist");
const TYPES = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css" };

const browserPath = () =>
  process.env.VELMAR_CHROMIUM || execFileSync("sh", ["-c", "command -v chromium || command -v chromium-browser"], { encoding: "utf8" }).trim();

let built = null;

/** Builds the test page once per test process. */
export function buildChartPage() {
  built ??= promisify(execFile)(process.execPath, [join(UI, "node_modules/vite/bin/vite.js"), "build", "--config", "e2e/chart-page/vite.config.mjs"], {
    cwd: UI,
  });
  return built;
}

/**
 * A browser page on the chart test page, against a fresh host started with `hostArgs` (the
 * exchange fake's service arguments). `policyErrors` gathers CSP reports and page errors.
 */
export async function openChartPage({ viewport = { width: 1100, height: 720 }, hostArgs = [], query = "" } = {}) {
  await buildChartPage();
  const host = await startPageHost({ args: hostArgs });
  const address = new URL(host.url);
  const token = address.searchParams.get("token");
  const policy = (await fetch(host.url)).headers.get("content-security-policy");
  const browser = await chromium.launch({ executablePath: browserPath() });
  const context = await browser.newContext({ viewport });
  await context.grantPermissions(["clipboard-read", "clipboard-write"], { origin: address.origin });
  const page = await context.newPage();
  const policyErrors = [];
  page.on("console", (m) => {
    if (/Content Security Policy/i.test(m.text())) policyErrors.push(m.text());
  });
  page.on("pageerror", (e) => policyErrors.push(`page error: ${e.message}`));
  await page.route(`${address.origin}/chart-page/**`, (route) => {
    const file = join(DIST, new URL(route.request().url()).pathname.replace(/^\/chart-page\//, ""));
    route.fulfill({
      status: 200,
      headers: { "content-type": TYPES[extname(file)] ?? "application/octet-stream", "content-security-policy": policy },
      body: readFileSync(file),
    });
  });
  const url = `${address.origin}/chart-page/index.html?token=${token}${query ? `&${query}` : ""}`;
  await page.goto(url);
  return {
    page,
    host,
    policyErrors,
    results: RESULTS,
    async close() {
      await browser.close();
      await host.close();
    },
  };
}

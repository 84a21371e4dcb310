// The whole page in Debian's chromium against the real core, which reads the loopback fake of the
// exchange: for the Market workspace's end-to-end tests.
//   const app = await openMarketApp({ exchange, storage: { "velmar.market.theme.v1": "galaxy" } });
//   await app.page.getByRole("region", { name: "Market workspace" }).waitFor();
import { execFileSync } from "node:child_process";
import { mkdirSync } from "node:fs";
import { chromium } from "playwright-core";
import { RESULTS, waitForFrame } from "./page.mjs";
import { startPageHost } from "./pageHost.mjs";

const browserPath = () =>
  process.env.VELMAR_CHROMIUM || execFileSync("sh", ["-c", "command -v chromium || command -v chromium-browser"], { encoding: "utf8" }).trim();

/**
 * A fresh host pointed at the exchange fake and a page on it, opened in the Market workspace.
 * `storage` is set in browser storage before the page's script runs (the layout key opens the
 * Market workspace unless it is given). `policyErrors` gathers CSP reports and page errors.
 */
export async function openMarketApp({ exchange, storage = {}, viewport = { width: 1100, height: 720 }, reducedMotion = "no-preference" } = {}) {
  mkdirSync(RESULTS, { recursive: true });
  const host = await startPageHost({ args: exchange.serviceArgs });
  const browser = await chromium.launch({ executablePath: browserPath() });
  const context = await browser.newContext({ viewport, reducedMotion });
  const seeded = { "velmar.ui.v1": JSON.stringify({ formatVersion: 1, active: "market" }), ...storage };
  await context.addInitScript((entries) => {
    if (sessionStorage.getItem("velmar.test.seeded")) return;
    sessionStorage.setItem("velmar.test.seeded", "1");
    for (const [key, value] of Object.entries(entries)) localStorage.setItem(key, value);
  }, seeded);
  const page = await context.newPage();
  const policyErrors = [];
  page.on("console", (m) => {
    if (/Content Security Policy/i.test(m.text())) policyErrors.push(m.text());
  });
  page.on("pageerror", (e) => policyErrors.push(`page error: ${e.message}`));
  await page.goto(host.url);
  await waitForFrame(page);
  return {
    page,
    host,
    policyErrors,
    async close() {
      await browser.close();
      await host.close();
    },
  };
}

/** Every browser storage key of the Market workspace and its value. */
export const marketStorage = (page) =>
  page.evaluate(() => Object.fromEntries(Object.keys(localStorage).filter((k) => k.startsWith("velmar.market.")).sort().map((k) => [k, localStorage.getItem(k)])));

// Opens the page in Debian's chromium: against VELMAR_PAGE_URL when it is set, otherwise against
// a fresh velmar-page-host (the real core; VELMAR_PAGE_HOST names the executable). A test whose
// flow needs commands the core does not carry yet asks for { core: "fake" }, an in-memory core.
import { execFileSync } from "node:child_process";
import { mkdirSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { startFakeHost } from "./fakeHost.mjs";
import { startPageHost } from "./pageHost.mjs";

export const RESULTS = fileURLToPath(new URL("../test-results/", import.meta.url));

/** Debian's chromium, or the browser VELMAR_CHROMIUM names. */
export function chromiumPath() {
  if (process.env.VELMAR_CHROMIUM) return process.env.VELMAR_CHROMIUM;
  for (const name of ["chromium", "chromium-browser"]) {
    try {
      return execFileSync("which", [name], { encoding: "utf8" }).trim();
    } catch {
      // try the next name
    }
  }
  throw new Error("chromium was not found on PATH");
}

function startHost(core) {
  if (process.env.VELMAR_PAGE_URL) return null;
  return core === "fake" ? startFakeHost() : startPageHost();
}

/** A fresh browser page on the app, started and past its start-up mark; `policyErrors` gathers CSP reports. */
export async function openApp({ viewport = { width: 1100, height: 720 }, reducedMotion = "no-preference", core = "real" } = {}) {
  mkdirSync(RESULTS, { recursive: true });
  const host = await startHost(core);
  const url = process.env.VELMAR_PAGE_URL ?? host.url;
  const browser = await chromium.launch({ executablePath: chromiumPath() });
  const page = await browser.newPage({ viewport, reducedMotion });
  const policyErrors = [];
  page.on("console", (m) => {
    if (/Content Security Policy/i.test(m.text())) policyErrors.push(m.text());
  });
  page.on("pageerror", (e) => policyErrors.push(`page error: ${e.message}`));
  await page.goto(url);
  await waitForFrame(page);
  return {
    page,
    policyErrors,
    url,
    async close() {
      await browser.close();
      await host?.close();
    },
  };
}

export async function waitForFrame(page) {
  await page.waitForSelector(".app-topbar");
  await page.waitForSelector(".startup-mark", { state: "detached", timeout: 5000 });
}

/** The element's box once it has stopped moving (a drop or a transition may still be running). */
export async function settledBox(locator) {
  let last = await locator.boundingBox();
  for (let i = 0; i < 50; i++) {
    await new Promise((resolve) => setTimeout(resolve, 50));
    const now = await locator.boundingBox();
    if (JSON.stringify(now) === JSON.stringify(last)) return now;
    last = now;
  }
  return last;
}

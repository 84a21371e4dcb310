// Opens the page in Debian's chromium: against VELMAR_PAGE_URL when it is set (the real host),
// otherwise against a fresh fake host with an in-memory core.
import { execFileSync } from "node:child_process";
import { mkdirSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { startFakeHost } from "./fakeHost.mjs";

export const RESULTS = fileURLToPath(new URL("../test-results/", import.meta.url));

function chromiumPath() {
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

/** A fresh browser page on the app, started and past its start-up mark; `policyErrors` gathers CSP reports. */
export async function openApp({ viewport = { width: 1100, height: 720 }, reducedMotion = "no-preference" } = {}) {
  mkdirSync(RESULTS, { recursive: true });
  const host = process.env.VELMAR_PAGE_URL ? null : await startFakeHost();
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

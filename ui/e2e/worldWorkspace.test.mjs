// The World data mode of the Market workspace end to end: the whole page against the real core
// (velmar-page-host), which fetches the signed snapshot from the loopback fake of the snapshot
// service. The directory and its search, a series chart, the Calendar, the kept view across a
// reload, Refresh waiting for the next check, a failed first load with Retry and a failed refresh
// over a stored copy; screenshots at 1100 × 720 and 500 × 350.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, afterEach, before, test } from "node:test";
import { chromium } from "playwright-core";
import { startFakeSnapshot } from "./fakeSnapshot.mjs";
import { RESULTS, waitForFrame } from "./page.mjs";
import { callCore, startPageHost } from "./pageHost.mjs";

const DAY = 86_400_000;
const wide = { width: 1100, height: 720 };
const narrow = { width: 500, height: 350 };
const EURO = "Euro reference rate in US dollars";

let snapshot;
let documentText;
const opened = [];
before(async () => {
  snapshot = await startFakeSnapshot();
  documentText = JSON.stringify(await worldDocument());
  await serveDocument();
});
after(() => snapshot.close());
afterEach(async () => {
  const apps = opened.splice(0);
  for (const app of apps) await app.close();
  assert.deepEqual(apps.flatMap((app) => app.policyErrors), [], "no content security policy violation or page error");
});

/** The fake's document with two events ahead of now, a past rate cut and the ECB's data kept from an earlier check. */
async function worldDocument() {
  const doc = await (await fetch(`${snapshot.url}/v1/snapshot.json`)).json();
  const now = Date.now();
  doc.events.push(
    { id: "fomc-ahead", sourceId: "fed", time: now + 3 * DAY, allDay: false, title: "FOMC statement", kind: "fomc", scheduled: true, detail: "Rate decision" },
    { id: "minutes-ahead", sourceId: "fed", time: now + 10 * DAY, allDay: true, title: "FOMC minutes", kind: "fomc", scheduled: true },
    { id: "cut", sourceId: "fed", time: Date.UTC(2024, 8, 18, 18), allDay: false, title: "Policy rate cut", kind: "fomc", scheduled: false, value: -25, unit: "bp" },
  );
  const ecb = doc.sources.find((s) => s.id === "ecb");
  ecb.status = "stale";
  ecb.problems = ["The last download failed", "Showing the data of 2024-12-30"];
  return doc;
}

const serveDocument = () => snapshot.configure({ body: documentText });

const browserPath = () =>
  process.env.VELMAR_CHROMIUM || execFileSync("sh", ["-c", "command -v chromium || command -v chromium-browser"], { encoding: "utf8" }).trim();

/** A page on the host in World data mode of the Market workspace; `clock` installs the page's fake clock first. */
async function openWorld(host, { viewport = wide, theme = "classic", clock = false } = {}) {
  const browser = await chromium.launch({ executablePath: browserPath() });
  const context = await browser.newContext({ viewport });
  const seeded = {
    "velmar.ui.v1": JSON.stringify({ formatVersion: 1, active: "market" }),
    "velmar.market.mode.v1": "world",
    "velmar.market.theme.v1": theme,
  };
  await context.addInitScript((entries) => {
    if (sessionStorage.getItem("velmar.test.seeded")) return;
    sessionStorage.setItem("velmar.test.seeded", "1");
    for (const [key, value] of Object.entries(entries)) localStorage.setItem(key, value);
  }, seeded);
  if (clock) await context.clock.install();
  const page = await context.newPage();
  const policyErrors = [];
  page.on("console", (m) => {
    if (/Content Security Policy/i.test(m.text())) policyErrors.push(m.text());
  });
  page.on("pageerror", (e) => policyErrors.push(`page error: ${e.message}`));
  await page.goto(host.url);
  await waitForFrame(page);
  const app = { page, policyErrors, close: () => browser.close() };
  opened.push(app);
  return page;
}

const directory = (page) => page.getByRole("complementary", { name: "World data directory" });
const rows = (page) => directory(page).getByRole("group", { name: "World data series" }).getByRole("button");
const rowNames = (page) => rows(page).evaluateAll((buttons) => buttons.map((b) => b.getAttribute("aria-label")));
const workspace = (page) => page.getByRole("region", { name: "World data workspace" });
const board = (page) => page.getByRole("group", { name: "World data blocks" });
const refresh = (page) => page.locator(".world-footer").getByRole("button", { name: /^(Refresh|Updating…)$/ });
const minute = (ms) => new Date(ms).toISOString().slice(0, 16).replace("T", " ");
const shot = (page, name) => page.screenshot({ path: join(RESULTS, name) });

test("the directory finds series in Spanish, opens a series chart and the Calendar, and keeps them across a reload", async () => {
  const host = await startPageHost({ args: snapshot.serviceArgs });
  const downloads = (await snapshot.requests()).length;
  try {
    const page = await openWorld(host);
    await rows(page).first().waitFor();
    await directory(page).getByText("3 series").waitFor();
    const search = directory(page).getByRole("searchbox", { name: "Search world data" });
    await search.fill("bonos");
    assert.deepEqual(await rowNames(page), ["US Treasury yield, 10 years", "US Treasury yield, 2 years"]);
    await search.fill("Precio de los huevos");
    await directory(page).getByText("No series match. Try a country, a product or a topic.").waitFor();
    await search.fill("");

    // With nothing stored, the first series fills the empty chart; a row opens another series.
    await board(page).getByRole("region", { name: "US Treasury yield, 10 years chart" }).waitFor();
    await rows(page).getByText(EURO).click();
    await page.getByRole("tablist", { name: "Open series" }).getByRole("tab", { name: new RegExp(`^${EURO}`), selected: true }).waitFor();
    const chart = board(page).getByRole("img", { name: `${EURO}, US dollars per euro` });
    await chart.focus();
    await page.keyboard.press("End");
    const readout = board(page).locator(".series-chart .candle-readout");
    assert.equal(await readout.innerText(), "2024-12-31\nValue 1.07 US dollars per euro");
    await page.keyboard.press("ArrowLeft");
    assert.equal(await readout.innerText(), "2024-12-30\nValue 1.071 US dollars per euro");
    assert.match(await board(page).getByRole("region", { name: "Last value" }).innerText(), /vs 2024-12-30 −0\.001 · −0\.09%\s+vs a year earlier −0\.058 · −5\.14%/);
    await board(page).getByRole("region", { name: "Source" }).getByText("Last good data").waitFor();
    await workspace(page).getByText("European Central Bank: showing the last data that passed every check").waitFor();
    await board(page).getByRole("img", { name: `${EURO}, the last 24 changes` }).waitFor();
    assert.equal(await board(page).getByRole("region", { name: "Values" }).locator("tr").count(), 36);

    // The Events switch marks the calendar the workspace loaded on this chart.
    await board(page).getByRole("button", { name: "Events" }).click();
    await board(page).locator(".series-chart .chart-event").first().waitFor();
    await shot(page, "world-series-1100.png");

    await directory(page).getByRole("radiogroup", { name: "Topic" }).getByRole("radio", { name: "Calendar" }).click();
    const calendar = workspace(page).getByRole("region", { name: "Calendar" });
    await calendar.getByRole("heading", { name: "Calendar" }).waitFor();
    const next = calendar.locator(".world-next-event");
    assert.match(await next.locator("span").first().innerText(), /^Next, FOMC statement · Rate decision · \d{4}-\d\d-\d\d \d\d:\d\d UTC$/);
    await next.getByRole("timer", { name: /^Starts in 2d 23:5\d:\d\d$/ }).waitFor();
    assert.equal(await calendar.getByRole("region", { name: "Ahead" }).locator("tr").count(), 2);
    await calendar.getByRole("region", { name: "Past" }).getByText("66 events, latest first").waitFor();
    await calendar.getByRole("region", { name: "Past" }).locator("tr", { hasText: "Policy rate cut" }).getByText("−25 bp").waitFor();
    await rows(page).getByText("68 events").waitFor();
    await shot(page, "world-calendar-1100.png");

    await page.reload();
    await waitForFrame(page);
    await calendar.getByRole("region", { name: "Ahead" }).waitFor();
    const tabs = await page.getByRole("tablist", { name: "Open series" }).getByRole("tab").evaluateAll((t) => t.map((e) => e.getAttribute("title")));
    assert.deepEqual(tabs, ["US Treasury yield, 10 years · Percent a year, par yield · US", `${EURO} · US dollars per euro · US`, "Calendar · 68 events"]);
    const stored = await page.evaluate(() => [1, 2, 3].map((i) => localStorage.getItem(["velmar.market.world.v1", "velmar.market.world.topic.v1", "velmar.market.world.tabs.v1"][i - 1])));
    assert.deepEqual(stored, ["Calendar", "Calendar", '["treasury.par.10y","ecb.EXR.D.USD.EUR.SP00.A","Calendar"]']);
    assert.equal((await snapshot.requests()).length, downloads + 1, "the reload used the core's copy");

    await page.setViewportSize(narrow);
    await shot(page, "world-calendar-500.png");
    await page.setViewportSize(wide);
    await page.getByRole("tablist", { name: "Open series" }).getByRole("tab", { name: new RegExp(`^${EURO}`) }).click();
    await board(page).getByRole("region", { name: `${EURO} chart` }).waitFor();
    await page.setViewportSize(narrow);
    await shot(page, "world-series-500.png");
  } finally {
    await host.close();
  }
});

test("other themes choose topics on the option wheel", async () => {
  const host = await startPageHost({ args: snapshot.serviceArgs });
  try {
    const page = await openWorld(host, { theme: "galaxy" });
    const topics = directory(page).getByRole("radiogroup", { name: "Topic" });
    await topics.getByRole("radio", { name: "All 3", checked: true }).waitFor();
    await topics.getByRole("radio", { name: "Rates 2" }).click();
    await topics.getByRole("radio", { name: "Rates 2", checked: true }).waitFor();
    assert.deepEqual(await rowNames(page), ["US Treasury yield, 10 years", "US Treasury yield, 2 years"]);
    await page.waitForTimeout(600);
    await shot(page, "world-series-galaxy-1100.png");
  } finally {
    await host.close();
  }
});

test("Refresh waits for the next check the core allows, then asks it", async () => {
  const host = await startPageHost({ args: snapshot.serviceArgs });
  try {
    const page = await openWorld(host, { clock: true });
    await refresh(page).waitFor();
    const downloads = (await snapshot.requests()).length;
    const { nextCheckAt, fetchedAt } = await callCore(host.url, "world_data", { refresh: false });
    assert.equal(await refresh(page).isDisabled(), true);
    assert.equal(
      await refresh(page).getAttribute("title"),
      `Checked ${minute(fetchedAt)} UTC. The snapshot changes twice a day, so the next check can run from ${minute(nextCheckAt)} UTC`,
    );

    await page.clock.fastForward("05:01");
    await page.locator(".world-footer").getByRole("button", { name: "Refresh", disabled: false }).waitFor();
    assert.equal(await refresh(page).getAttribute("title"), "Check 127.0.0.1 for a newer snapshot");
    assert.equal((await snapshot.requests()).length, downloads, "the wait ended without a load");
    await refresh(page).click();
    await page.locator(".world-footer").getByRole("button", { name: "Refresh", disabled: false }).waitFor();
    assert.equal((await snapshot.requests()).length, downloads, "the core answered from its copy within its own spacing");
  } finally {
    await host.close();
  }
});

test("a failed first load offers Retry, and a failed refresh keeps the stored copy with a notice of its time", async () => {
  await snapshot.configure({ status: 500 });
  const dataDir = mkdtempSync(join(tmpdir(), "velmar-world-"));
  const hosts = [];
  const start = async () => {
    const host = await startPageHost({ args: snapshot.serviceArgs, dataDir });
    hosts.push(host);
    return host;
  };
  try {
    let page = await openWorld(await start(), { viewport: narrow });
    const alert = directory(page).getByRole("alert");
    await alert.getByText("World data could not be downloaded from 127.0.0.1: HTTP 500").waitFor();
    assert.equal(await page.locator(".world-footer").count(), 0, "no footer without data");
    await shot(page, "world-load-failed-500.png");
    await serveDocument();
    await alert.getByRole("button", { name: "Retry" }).click();
    await rows(page).first().waitFor();
    await hosts.pop().close();

    // The stored copy was confirmed two hours ago: the next start finds it stale and its refresh fails.
    const savedPath = join(dataDir, "world-data", "saved.json");
    const saved = JSON.parse(readFileSync(savedPath, "utf8"));
    saved.fetchedAt = Date.now() - 2 * 3_600_000;
    writeFileSync(savedPath, JSON.stringify(saved));
    await snapshot.configure({ status: 500 });
    page = await openWorld(await start());
    const notice = `World data could not be updated, showing the copy downloaded ${minute(saved.fetchedAt)} UTC. World data could not be downloaded from 127.0.0.1: HTTP 500`;
    await workspace(page).getByText(notice).waitFor();
    await rows(page).getByText(EURO).click();
    await board(page).getByRole("region", { name: `${EURO} chart` }).waitFor();
    await page.locator(".world-footer").getByText(`Checked ${minute(saved.fetchedAt)} UTC`).waitFor();
    await shot(page, "world-update-failed-1100.png");
  } finally {
    for (const host of hosts) await host.close();
    await serveDocument();
    rmSync(dataDir, { recursive: true, force: true });
  }
});

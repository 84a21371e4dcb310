// The Engine view's main road against the real core and the exchange fake: a Binance market
// downloaded, verified and backtested, its report read, a trade replayed and the report exported;
// a CSV imported through the dialog at and over its size limit; three markets compared with one
// failing download. Each step leaves a screenshot in test-results/.
import assert from "node:assert/strict";
import { existsSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { RESULTS } from "./page.mjs";
import { openPopover, setDates, startEngine, statusLine, swingingCsv, toolbar, waitForStatus } from "./engineSetup.mjs";

const LIMIT = 20 * 1024 * 1024;

let engine;
let app;
before(async () => {
  engine = await startEngine();
  app = await engine.open();
  await app.page.getByRole("button", { name: "Maximize Engine" }).click();
});
after(async () => {
  assert.deepEqual(app.policyErrors, [], "no content security policy violation");
  await engine.close();
});

const shot = (name) => app.page.waitForTimeout(250).then(() => app.page.screenshot({ path: join(RESULTS, `engine-${name}.png`) }));
const scroller = (page) => page.locator(".lower-panel-content");
const ipcCalls = (page, name) => {
  const seen = [];
  page.on("request", (r) => r.url().includes(`/ipc/${name}`) && seen.push(r));
  return seen;
};

test("the market box chooses by name or by a typed pair, and one toolbar popover is open at a time", async () => {
  const { page } = app;
  const box = toolbar(page).getByRole("combobox", { name: "Market" });
  const options = page.getByRole("listbox", { name: "Markets" }).getByRole("option");
  await box.click();
  await box.pressSequentially("gold");
  assert.deepEqual(await options.locator("b").allTextContents(), ["PAXGUSDT"]);
  await box.press("Enter");
  assert.equal(await box.inputValue(), "PAXGUSDT");
  assert.equal(await toolbar(page).locator(".mb-tag").textContent(), "Gold token");

  await box.click();
  await box.fill("avaxusdt");
  await page.getByText("Press Enter to use AVAXUSDT").waitFor();
  await waitForStatus(page, /^Not downloaded yet/);
  await box.press("Enter");
  await page.getByRole("listbox", { name: "Markets" }).waitFor({ state: "detached" });
  assert.equal(await box.inputValue(), "AVAXUSDT");
  await box.fill("BTC");
  assert.deepEqual(await options.locator("b").allTextContents(), ["BTCUSDT", "ETHBTC"]);
  await box.press("ArrowDown");
  await box.press("ArrowDown");
  await box.press("Enter");
  assert.equal(await box.inputValue(), "ETHBTC");
  await box.fill("btcusdt");
  await box.press("Enter");
  assert.equal(await box.inputValue(), "BTCUSDT");

  const costs = await openPopover(page, "Costs");
  await costs.getByLabel("Initial capital", { exact: true }).fill("1e13");
  await costs.getByText("Check Initial capital: capital 1 to 1,000,000,000,000, fee and slippage 0 to 5%.").waitFor();
  assert.match(await costs.getByLabel("Initial capital", { exact: true }).getAttribute("class"), /is-invalid/);
  await waitForStatus(page, "Check Initial capital in Costs.");
  assert.equal(await toolbar(page).getByRole("button", { name: "Run backtest" }).isDisabled(), true);
  await costs.getByLabel("Initial capital", { exact: true }).fill("10000");
  const held = await openPopover(page, "Out-of-sample");
  assert.equal(await costs.isVisible(), false, "opening one popover closes the other");
  assert.deepEqual(await held.getByRole("radio").evaluateAll((r) => r.map((e) => e.parentElement.textContent)), ["Off", "Last 20%", "Last 30%", "Last 40%"]);
  await held.getByText("Last 30%").click();
  assert.equal(await held.getByRole("radio", { name: "Last 30%" }).isChecked(), true);
  assert.equal(await toolbar(page).locator('summary[aria-label="Out-of-sample"]').textContent(), "Hold out 30%");
  await page.getByRole("region", { name: "Engine data" }).locator(".engine-ghost").click();
  await held.waitFor({ state: "detached" });
  await (await openPopover(page, "Out-of-sample")).getByText("Off", { exact: true }).click();
  await page.keyboard.press("Escape");
  await waitForStatus(page, /^Not downloaded yet/);
});

test("BTCUSDT 1h is downloaded, verified and backtested, and its report is read, replayed and exported", async () => {
  const { page } = app;
  await waitForStatus(page, /^Not downloaded yet · Run downloads 180 days first$/);
  await shot("1-start");

  await toolbar(page).getByRole("radiogroup", { name: "Interval" }).getByText("4h", { exact: true }).click();
  await waitForStatus(page, "Not downloaded yet · Run downloads 180 days first");
  assert.equal(await toolbar(page).getByRole("radio", { name: "4h" }).isChecked(), true);
  await toolbar(page).getByRole("radiogroup", { name: "Interval" }).getByText("1h", { exact: true }).click();
  await setDates(page, "2024-01-01", "2024-03-31");
  await waitForStatus(page, "Not downloaded yet · Run downloads 91 days first");
  assert.equal(await page.locator(".engine-ghost h3").textContent(), "BTCUSDT 1h · 2024-01-01 → 2024-03-31");
  await openPopover(page, "Dates");
  await shot("2-dates");
  await page.keyboard.press("Escape");

  const downloads = ipcCalls(page, "dataset_download_binance");
  const backtests = ipcCalls(page, "strategy_backtest_csv");
  await toolbar(page).getByRole("button", { name: "Run backtest" }).click();
  const verdict = page.getByRole("region", { name: "Verdict" });
  await verdict.waitFor({ timeout: 60_000 });
  assert.equal(downloads.length, 1, "the market was downloaded once, before the run");
  assert.equal(backtests.length, 1);
  await waitForStatus(page, "Ready · 2,184 verified candles");
  const receipt = page.locator('[aria-label="Run details"]');
  assert.match(await receipt.textContent(), /^BTCUSDT 1h1 Jan 2024 → 31 Mar 2024 · 91 days/);
  assert.equal(await receipt.locator("summary").textContent(), "Data: Binance spot · checksums verified");
  assert.match(await verdict.locator(".verdict-title").textContent(), /\S/);
  await shot("3-verdict");

  const trades = page.getByRole("region", { name: "Trades" });
  const rows = trades.locator("tbody tr");
  assert.ok((await rows.count()) > 3, "the strategy traded");
  const chart = page.getByRole("figure", { name: "Equity chart" });
  await chart.scrollIntoViewIfNeeded();
  assert.ok((await chart.locator("path, polyline").count()) > 0, "the equity chart is drawn");
  await shot("4-equity");

  await rows.first().scrollIntoViewIfNeeded();
  await rows.first().click();
  const replay = page.getByRole("dialog", { name: "Replay of trade 1" });
  await replay.waitFor();
  await replay.getByRole("region", { name: "Entry" }).waitFor({ timeout: 30_000 });
  await shot("5-replay");
  await replay.getByRole("button", { name: "Close replay" }).click();
  await replay.waitFor({ state: "detached" });

  await receipt.scrollIntoViewIfNeeded();
  await receipt.getByRole("button", { name: "Export report" }).click();
  const saved = receipt.getByRole("status");
  await saved.getByText(/^Saved to /).waitFor();
  const path = await saved.locator("code").textContent();
  assert.ok(path.startsWith(join(engine.downloads, "VELMAR reports")), path);
  assert.ok(path.endsWith(".html") && existsSync(path), "the report file is in the reports folder");
  await saved.getByRole("button", { name: "Show in folder" }).waitFor();
  await shot("6-exported");

  // The panel remembers where this environment was scrolled to.
  await scroller(page).evaluate((el) => el.scrollTo(0, 400));
  await page.waitForFunction((id) => JSON.parse(localStorage.getItem("velmar.engine.v1")).environments[id].scroll === 400, engine.environment.id);
});

test("a CSV of exactly 20 MiB goes to the core; one byte more is refused in the page; a valid file is imported", async () => {
  const { page } = app;
  // A second environment, without runs, shows the imported dataset's preview.
  await page.getByRole("button", { name: "Restore Engine" }).click();
  await page.getByRole("button", { name: "New environment", exact: true }).click();
  await page.getByRole("textbox", { name: "New name" }).press("Enter");
  await page.locator(".document-tab.is-active", { hasText: "New environment" }).waitFor();
  await page.locator(".engine-modebar", { hasText: "New environment" }).waitFor();
  await page.getByRole("button", { name: "Maximize Engine" }).click();
  const box = toolbar(page).getByRole("combobox", { name: "Market" });
  await box.click();
  await page.getByRole("button", { name: "Import a CSV file…" }).click();
  const dialog = page.getByRole("dialog", { name: "Import a CSV file" });
  await dialog.waitFor();
  await dialog.getByLabel("Symbol", { exact: true }).fill("SWINGUSD");
  await dialog.getByLabel("Quote currency", { exact: true }).fill("USD");
  await dialog.getByLabel("CSV interval").selectOption({ label: "1 hour" });
  await dialog.getByLabel("CSV timestamp format").selectOption({ label: "Unix milliseconds" });
  await shot("7-import-dialog");

  const imports = ipcCalls(page, "dataset_import");
  const header = "timestamp,open,high,low,close,volume\n";
  const row = "1577836800000,100,101,99,100.5,10\n";
  const exact = header + row.repeat(Math.ceil((LIMIT - header.length) / row.length)).slice(0, LIMIT - header.length);
  assert.equal(Buffer.byteLength(exact), LIMIT);
  const input = dialog.getByLabel("Import CSV file");
  await input.setInputFiles({ name: "exact.csv", mimeType: "text/csv", buffer: Buffer.from(exact) });
  const error = dialog.getByRole("alert");
  await error.waitFor({ timeout: 30_000 });
  assert.equal(imports.length, 1, "the file of exactly 20 MiB was sent");
  assert.notEqual(await error.textContent(), "CSV exceeds the 20 MiB import limit. Nothing was imported.");

  await input.setInputFiles({ name: "over.csv", mimeType: "text/csv", buffer: Buffer.from(`${exact} `) });
  await error.getByText("CSV exceeds the 20 MiB import limit. Nothing was imported.").waitFor();
  assert.equal(imports.length, 1, "one byte more never reaches the core");
  await shot("8-import-refused");

  const file = join(RESULTS, "swing-600.csv");
  writeFileSync(file, swingingCsv(600, 3600));
  await input.setInputFiles(file);
  await dialog.waitFor({ state: "hidden" }).catch(async (e) => {
    throw new Error(`${e.message}: ${await dialog.textContent()}`);
  });
  const preview = page.getByRole("region", { name: "Dataset preview" });
  await preview.waitFor();
  await preview.getByRole("figure", { name: "Price chart" }).waitFor();
  assert.match(await preview.textContent(), /^SWINGUSD 1h · 2020-01-01 → 2020-01-2596.28 USD -3.72% over 600 candles/);
  assert.equal(
    await statusLine(page).textContent(),
    "Add a Long entry node and connect a condition to run a backtest. Run calculation works without it.",
  );
  assert.equal(await toolbar(page).locator(".mb-tag").textContent(), "Your data");
  await shot("9-imported");
});

test("three markets compared with one failing download end done, error, done", async () => {
  const { page } = app;
  await page.getByRole("button", { name: "Restore Engine" }).click();
  await page.locator(".document-tab", { hasText: "RSI swing" }).click();
  await page.locator(".engine-modebar", { hasText: "RSI swing" }).waitFor();
  await page.getByRole("button", { name: "Maximize Engine" }).click();
  await page.waitForFunction(() => document.querySelector(".lower-panel-content").scrollTop === 400);
  await engine.exchange.configure({ archives: { "ETHUSDT-1h-2024-02": { checksum: "wrong" } } });
  const box = toolbar(page).getByRole("combobox", { name: "Market" });
  await box.click();
  await page.getByRole("listbox", { name: "Markets" }).getByRole("option", { name: /^BTCUSDT/ }).click();
  await waitForStatus(page, "Ready · 2,184 verified candles");

  const panel = await openPopover(page, "Compare markets");
  assert.deepEqual(
    await panel.getByRole("group", { name: "Markets to compare" }).locator('[aria-pressed="true"]').allTextContents(),
    ["BTCUSDT", "ETHUSDT", "SOLUSDT"],
  );
  await shot("10-compare-chooser");
  await panel.getByRole("button", { name: "Compare 3 markets" }).click();
  const comparison = page.getByRole("region", { name: "Market comparison" });
  await comparison.getByText(/^Beat buy and hold on \d of 2$/).waitFor({ timeout: 60_000 });
  const rows = comparison.getByRole("table", { name: "Markets compared" }).locator("tbody tr");
  assert.deepEqual(await rows.locator("th").allTextContents(), ["BTCUSDT", "ETHUSDT", "SOLUSDT"]);
  assert.equal(await rows.nth(0).getByRole("button", { name: "Open report" }).count(), 1);
  assert.match(await rows.nth(1).locator("td").textContent(), /ETHUSDT-1h-2024-02/);
  assert.equal(await rows.nth(2).getByRole("button", { name: "Open report" }).count(), 1);
  await comparison.getByRole("img", { name: "Equity curves of BTCUSDT, SOLUSDT" }).waitFor();
  await shot("11-comparison");

  await rows.nth(2).getByRole("button", { name: "Open report" }).click();
  assert.equal(await box.inputValue(), "SOLUSDT");
  await page.locator('[aria-label="Run details"] .rr-symbol').getByText("SOLUSDT").waitFor();

  await page.setViewportSize({ width: 500, height: 350 });
  await shot("12-small");
  await page.setViewportSize({ width: 1100, height: 720 });
});

// The AI control panel as the owner uses it, against the real core: the Connect AI dialog's switch
// (remembered across a reload), the client configuration, the "Data the AI can see" section and
// the indicator in the menu bar; a second host on the same data folder plays another window.
import assert from "node:assert/strict";
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { afterEach, test } from "node:test";
import { RESULTS, openApp, waitForFrame } from "./page.mjs";
import { callCore, startPageHost } from "./pageHost.mjs";

const hosts = [];
let app;
afterEach(async () => {
  assert.deepEqual(app.policyErrors, [], "no content security policy violation");
  await app.close();
  while (hosts.length) await hosts.pop().close();
});

/** The page on a host the test started, so that the test knows its data folder. */
async function openOn(options = {}) {
  const host = await startPageHost();
  hosts.push(host);
  process.env.VELMAR_PAGE_URL = host.url;
  try {
    app = await openApp(options);
  } finally {
    delete process.env.VELMAR_PAGE_URL;
  }
  return { host, page: app.page };
}

const dialogOf = (page) => page.getByRole("dialog", { name: "Connect AI" });
const indicator = (page) => page.locator(".app-topbar-end").getByRole("button", { name: /^AI control on/ });
const storedSwitch = (page) => page.evaluate(() => localStorage.getItem("velmar.ai.v1"));

async function openDialog(page) {
  await page.locator('[data-menu="Tools"]').click();
  await page.getByRole("menuitem", { name: /Connect AI/ }).click();
  const dialog = dialogOf(page);
  await dialog.waitFor();
  await dialog.locator(".connect-ai-state").filter({ hasNotText: "Reading…" }).waitFor();
  return dialog;
}

test("the owner turns AI control on, sets the cutoff, copies the configuration and turns it off", async () => {
  const { host, page } = await openOn();
  await page.context().grantPermissions(["clipboard-read", "clipboard-write"]);
  assert.equal(await indicator(page).count(), 0, "no indicator while AI control is off");

  const dialog = await openDialog(page);
  const allow = dialog.getByRole("checkbox", { name: "Allow AI control of VELMAR" });
  assert.equal(await allow.isChecked(), false);
  assert.ok(await allow.evaluate((box) => box === document.activeElement), "the switch has the focus");
  await dialog.getByText("Off. No AI client can reach VELMAR.").waitFor();
  const config = JSON.parse(await dialog.getByLabel("Claude Desktop configuration").textContent());
  assert.deepEqual(config.mcpServers.velmar.args, ["--mcp"]);
  assert.match(config.mcpServers.velmar.command, /velmar-page-host$/);

  // The cutoff: nothing to save or remove until the owner types a date.
  const date = dialog.getByLabel("AI data cutoff");
  const save = dialog.getByRole("button", { name: "Save" });
  const remove = dialog.getByRole("button", { name: "Remove" });
  const required = dialog.getByRole("checkbox", { name: "Refuse AI backtests and ablations while no cutoff is set" });
  const stateLine = dialog.locator(".connect-ai-state");
  assert.equal(await stateLine.textContent(), "No cutoff: AI tools see every candle of a dataset.");
  assert.deepEqual([await save.isEnabled(), await remove.isEnabled()], [false, false]);
  await date.fill("2024-06-01");
  await save.click();
  await stateLine.filter({ hasText: "AI tools see candles closed before 2024-06-01 00:00 UTC." }).waitFor();
  assert.equal(readFileSync(join(host.dataDir, "ai-cutoff.json"), "utf8"), '{"formatVersion":1,"cutoff":"2024-06-01","required":false}');
  assert.deepEqual([await save.isEnabled(), await remove.isEnabled()], [false, true]);

  await required.check();
  assert.equal(await remove.isEnabled(), false);
  assert.equal(await remove.getAttribute("title"), "Turn off the requirement first");
  await date.fill("");
  assert.equal(await save.isEnabled(), false, "a requirement without a date cannot be saved");
  await date.fill("2024-05-01");
  await save.click();
  await stateLine.filter({ hasText: "AI tools see candles closed before 2024-05-01 00:00 UTC. A cutoff is required." }).waitFor();
  await required.uncheck();
  await remove.click();
  await stateLine.filter({ hasText: "No cutoff: AI tools see every candle of a dataset." }).waitFor();
  assert.equal(await date.inputValue(), "");
  assert.deepEqual(await callCore(host.url, "ai_cutoff_get", {}), { cutoff: null, required: false });

  // On: the dialog says so, the menu bar shows it and the switch is stored.
  await allow.click();
  await dialog.getByText("On while VELMAR is open. An AI client can now use the tools below.").waitFor();
  await indicator(page).waitFor();
  assert.equal(await indicator(page).textContent(), "AI control on");
  assert.equal(await indicator(page).getAttribute("title"), "AI control is on. Click to manage it.");
  assert.deepEqual(JSON.parse(await storedSwitch(page)), { formatVersion: 1, enabled: true });
  assert.ok(existsSync(join(host.dataDir, "mcp", "endpoint.json")), "the endpoint file is published");

  await dialog.getByRole("button", { name: "Copy configuration" }).click();
  await dialog.getByRole("button", { name: "Copied" }).waitFor();
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), await dialog.getByLabel("Claude Desktop configuration").textContent());
  await page.screenshot({ path: join(RESULTS, "ai-dialog-on-1100x720.png") });

  // Escape closes the dialog and nothing behind it: the maximised panel stays maximised.
  await dialog.getByRole("button", { name: "Close Connect AI" }).click();
  await page.keyboard.press("Control+Shift+J");
  await page.locator(".app-stage.has-maximized-panel").waitFor();
  await indicator(page).click();
  await dialogOf(page).waitFor();
  await page.keyboard.press("Escape");
  await dialogOf(page).waitFor({ state: "detached" });
  assert.equal(await page.locator(".app-stage.has-maximized-panel").count(), 1);
  await page.keyboard.press("Control+Shift+J");

  // The stored switch is applied again at the next start.
  await page.reload();
  await waitForFrame(page);
  await indicator(page).waitFor();
  const again = await openDialog(page);
  await again.getByRole("checkbox", { name: "Allow AI control of VELMAR" }).click();
  await again.getByText("Off. No AI client can reach VELMAR.").waitFor();
  await indicator(page).waitFor({ state: "detached" });
  assert.deepEqual(JSON.parse(await storedSwitch(page)), { formatVersion: 1, enabled: false });
  assert.equal(existsSync(join(host.dataDir, "mcp", "endpoint.json")), false, "the endpoint file is withdrawn");
});

test("while another window serves AI control the switch stays off and says why", async () => {
  const { host, page } = await openOn();
  const other = await startPageHost({ dataDir: host.dataDir });
  hosts.push(other);
  assert.equal((await callCore(other.url, "mcp_set_enabled", { enabled: true })).enabled, true);

  const dialog = await openDialog(page);
  const allow = dialog.getByRole("checkbox", { name: "Allow AI control of VELMAR" });
  await allow.click();
  await dialog.getByRole("alert").filter({ hasText: "AI control is already on in another VELMAR window. Turn it off there first." }).waitFor();
  assert.equal(await allow.isChecked(), false);
  assert.equal(await storedSwitch(page), null, "the stored switch is not changed");
  await page.screenshot({ path: join(RESULTS, "ai-dialog-other-window.png") });
  assert.equal(await indicator(page).count(), 0);
});

test("at 500 x 350 the dialog fits the window and scrolls inside; the indicator is its dot", async () => {
  const { page } = await openOn({ viewport: { width: 500, height: 350 } });
  const dialog = await openDialog(page);
  await dialog.getByRole("checkbox", { name: "Allow AI control of VELMAR" }).click();
  await indicator(page).waitFor();
  const box = await dialog.boundingBox();
  assert.ok(box.x >= 0 && box.y >= 16 && box.x + box.width <= 500 && box.y + box.height <= 334, `inside the window: ${JSON.stringify(box)}`);
  const body = dialog.locator(".dialog-body");
  assert.ok(await body.evaluate((b) => b.scrollHeight > b.clientHeight), "the body scrolls");
  await page.screenshot({ path: join(RESULTS, "ai-dialog-500x350.png") });
  await body.evaluate((b) => b.scrollTo(0, b.scrollHeight));
  await page.screenshot({ path: join(RESULTS, "ai-dialog-500x350-end.png") });
  await page.keyboard.press("Escape");
  assert.equal(await indicator(page).locator(".ai-indicator-text").isVisible(), false, "only the dot shows");
  assert.ok((await indicator(page).boundingBox()).width <= 24);
  await page.screenshot({ path: join(RESULTS, "ai-indicator-500x350.png") });
});

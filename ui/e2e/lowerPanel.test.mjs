// The Engine's lower panel in the frame: opening and focus, the resizer, maximise, float and dock.
import assert from "node:assert/strict";
import { join } from "node:path";
import { afterEach, test } from "node:test";
import { RESULTS, openApp, settledBox, waitForFrame } from "./page.mjs";

let app;
afterEach(async () => {
  assert.deepEqual(app.policyErrors, [], "no content security policy violation");
  await app.close();
});

const panel = (page) => page.getByRole("complementary", { name: "Engine", exact: true });
const separator = (page) => page.getByRole("separator", { name: "Engine height" });
const activeLabel = (page) => page.evaluate(() => document.activeElement?.getAttribute("aria-label") ?? document.activeElement?.textContent);
const storedPanel = (page) => page.evaluate(() => JSON.parse(localStorage.getItem("velmar.ui.v1")).panel);

async function viewCommand(page, label) {
  await page.locator('[data-menu="View"]').click();
  const item = page.getByRole("menu", { name: "View" }).getByRole("menuitem", { name: new RegExp(`^${label}`) });
  await item.waitFor();
  return item;
}

test("the panel opens focused, resizes by keys and pointer, and gives focus back on closing", async () => {
  app = await openApp();
  const { page } = app;
  const start = page.getByRole("region", { name: "Welcome" }).getByRole("button", { name: /Open Market/ });
  await start.focus();
  await page.keyboard.press("Control+Backquote");
  await panel(page).waitFor();
  assert.equal(await activeLabel(page), "Engine", "opening moves focus to the panel");

  const sep = separator(page);
  assert.equal(await sep.getAttribute("aria-valuemin"), "90");
  assert.equal(await sep.getAttribute("aria-valuemax"), String(720 - 130));
  assert.equal(await sep.getAttribute("aria-valuenow"), "240");
  await sep.focus();
  for (const [key, height] of [["End", 590], ["ArrowUp", 590], ["Home", 90], ["ArrowDown", 90], ["ArrowUp", 110]]) {
    await page.keyboard.press(key);
    assert.equal(await sep.getAttribute("aria-valuenow"), String(height), `${key} gives ${height}`);
  }
  assert.equal((await settledBox(panel(page))).height, 110);

  const box = await sep.boundingBox();
  await page.mouse.move(box.x + 300, box.y + box.height / 2);
  await page.mouse.down();
  await page.mouse.move(box.x + 300, 500, { steps: 5 });
  await page.mouse.move(box.x + 320, 400, { steps: 5 });
  await page.mouse.up();
  assert.equal(await sep.getAttribute("aria-valuenow"), "320");
  const docked = await settledBox(panel(page));
  assert.equal(docked.height, 320);
  assert.equal(docked.y + docked.height, 720, "the docked panel sits at the bottom of the stage");
  assert.equal((await storedPanel(page)).height, 320);
  await page.waitForTimeout(400);
  await page.screenshot({ path: join(RESULTS, "lower-panel-docked.png") });

  await page.getByRole("button", { name: "Close Engine" }).click();
  await panel(page).waitFor({ state: "hidden" });
  assert.equal(await activeLabel(page), await start.getAttribute("aria-label") ?? (await start.textContent()));
});

test("maximise covers the stage, floating keeps its size, and maximising a floating panel docks it", async () => {
  app = await openApp();
  const { page } = app;
  await page.keyboard.press("Control+j");
  await panel(page).waitFor();

  await page.getByRole("button", { name: "Maximize Engine" }).click();
  await page.locator(".app-stage.has-maximized-panel").waitFor();
  const stage = await page.locator(".app-stage").boundingBox();
  assert.deepEqual(await settledBox(panel(page)), stage);
  assert.equal(await separator(page).count(), 0, "no resizer while maximised");
  assert.equal(await (await viewCommand(page, "Float Engine")).isDisabled(), true);
  await page.keyboard.press("Escape");
  await page.waitForTimeout(300);
  await page.screenshot({ path: join(RESULTS, "lower-panel-maximized.png") });
  await page.getByRole("button", { name: "Restore Engine" }).click();
  await page.locator(".app-stage.has-maximized-panel").waitFor({ state: "detached" });

  await (await viewCommand(page, "Float Engine")).click();
  await page.locator(".lower-panel.is-floating").waitFor();
  const floating = await settledBox(panel(page));
  assert.equal(floating.width, Math.round(0.62 * 1100));
  assert.equal(floating.height, 260);
  assert.equal(await separator(page).count(), 0, "no resizer while floating");
  await page.getByRole("button", { name: "Dock Engine" }).waitFor();
  await page.waitForTimeout(400);
  await page.screenshot({ path: join(RESULTS, "lower-panel-floating.png") });

  await page.keyboard.press("Control+Shift+j");
  await page.locator(".app-stage.has-maximized-panel").waitFor();
  assert.equal(await page.locator(".lower-panel.is-floating").count(), 0, "maximising docked the floating panel");

  await page.getByRole("button", { name: "Close Engine" }).click();
  assert.deepEqual(await storedPanel(page), { open: false, height: 240, maximized: false, view: "engine" });
  await page.keyboard.press("Control+j");
  await separator(page).waitFor();
  assert.equal(await page.locator(".app-stage.has-maximized-panel").count(), 0, "reopens docked");
});

test("at the smallest window a stored height of 5000 shows at V − 100", async () => {
  app = await openApp({ viewport: { width: 500, height: 350 } });
  const { page } = app;
  await page.evaluate(() =>
    localStorage.setItem(
      "velmar.ui.v1",
      JSON.stringify({ formatVersion: 1, panel: { open: true, height: 5000, maximized: false, view: "engine" } }),
    ),
  );
  await page.reload();
  await waitForFrame(page);
  await panel(page).waitFor();
  assert.equal((await storedPanel(page)).height, 1200);
  assert.equal(await separator(page).getAttribute("aria-valuenow"), String(350 - 130));
  assert.equal((await settledBox(panel(page))).height, 220);
  await page.waitForTimeout(400);
  await page.screenshot({ path: join(RESULTS, "lower-panel-small.png") });

  await page.setViewportSize({ width: 500, height: 200 });
  await page.waitForFunction(() => document.querySelector(".lower-panel-resizer")?.getAttribute("aria-valuemax") === "90");
  assert.equal((await settledBox(panel(page))).height, 90);
});

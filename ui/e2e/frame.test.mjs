import assert from "node:assert/strict";
import { join } from "node:path";
import { afterEach, beforeEach, test } from "node:test";
import { RESULTS, openApp, settledBox, waitForFrame } from "./page.mjs";

let app;
beforeEach(async () => {
  app = await openApp();
});
afterEach(async () => {
  assert.deepEqual(app.policyErrors, [], "no content security policy violation");
  await app.close();
});

const focused = (page) => page.evaluate(() => document.activeElement?.getAttribute("aria-label") ?? document.activeElement?.textContent);
const focusedMenuItem = (page) =>
  page.evaluate(() => (document.activeElement?.getAttribute("role") === "menuitem" ? document.activeElement.textContent : null));

test("Welcome shows its start actions and the empty environments text", async () => {
  const { page } = app;
  const welcome = page.getByRole("region", { name: "Welcome" });
  await welcome.getByText("No environments yet. Create one to start.").waitFor();
  const actions = await welcome.locator(".welcome-action-title").allTextContents();
  assert.deepEqual(actions, ["New environment", "Open Market", "Engine", "Connect AI"]);
  assert.deepEqual(await welcome.locator(".welcome-hint").allTextContents(), ["Ctrl+N", "Ctrl+Alt+2", "Ctrl+`"]);
  await page.waitForTimeout(700);
  await page.screenshot({ path: join(RESULTS, "welcome.png") });
});

/** Creates top-level environments through the core, as another client of the page's host would. */
async function createEnvironments(page, names) {
  await page.evaluate(async (names) => {
    const token = new URL(location.href).searchParams.get("token");
    for (const name of names) {
      const response = await fetch("/ipc/explorer_create", {
        method: "POST",
        headers: { "Content-Type": "application/json", "X-Velmar-Token": token },
        body: JSON.stringify({ parent: null, kind: "environment", name }),
      });
      if (!response.ok) throw new Error(await response.text());
    }
  }, names);
}

test("Welcome lists the first eight environments in creation order and counts the rest", async () => {
  const { page } = app;
  const welcome = page.getByRole("region", { name: "Welcome" });
  const names = Array.from({ length: 10 }, (_, i) => `Strategy ${i + 1}`);
  await createEnvironments(page, names.slice(0, 9));
  for (const [count, more] of [
    [9, "1 more in the explorer"],
    [10, "2 more in the explorer"],
  ]) {
    if (count === 10) await createEnvironments(page, names.slice(9));
    await page.reload();
    await waitForFrame(page);
    await welcome.locator(".welcome-more").waitFor();
    assert.deepEqual(await welcome.locator(".welcome-environment-name").allTextContents(), names.slice(0, 8));
    assert.equal(await welcome.locator(".welcome-more").textContent(), more);
  }
  await page.waitForTimeout(700);
  await page.screenshot({ path: join(RESULTS, "welcome-environments.png") });
  await welcome.locator(".welcome-environment", { hasText: "Strategy 3" }).click();
  await page.locator(".document-tab.is-active", { hasText: "Strategy 3" }).waitFor();
});

test("the menu bar opens and moves with the keyboard", async () => {
  const { page } = app;
  const buttons = await page.locator(".app-menubar [data-menu]").allTextContents();
  assert.deepEqual(buttons, ["File", "View", "Tools"]);
  await page.locator('[data-menu="File"]').focus();
  await page.keyboard.press("ArrowDown");
  await page.getByRole("menu", { name: "File" }).waitFor();
  await page.waitForFunction(() => document.activeElement?.getAttribute("role") === "menuitem");
  assert.match(await focusedMenuItem(page), /New environment/);

  await page.keyboard.press("ArrowRight");
  await page.getByRole("menu", { name: "View" }).waitFor();
  await page.waitForFunction(() => document.activeElement?.closest('[aria-label="View"]'));
  assert.match(await focusedMenuItem(page), /Switch to Strategy/);
  await page.keyboard.press("ArrowDown");
  assert.match(await focusedMenuItem(page), /Switch to Market/);
  await page.keyboard.press("ArrowUp");
  await page.keyboard.press("ArrowUp");
  assert.match(await focusedMenuItem(page), /Silk/, "ArrowUp wraps to the last enabled item");
  const section = await page.locator('[aria-label="View"] .app-menu-section').allTextContents();
  assert.deepEqual(section, ["Theme"]);
  await page.waitForTimeout(500);
  await page.screenshot({ path: join(RESULTS, "menu-open.png") });

  await page.keyboard.press("Escape");
  await page.locator(".app-menu-popup").waitFor({ state: "detached" });
  assert.equal(await focused(page), "View");
  await page.keyboard.press("ArrowLeft");
  assert.equal(await focused(page), "File");

  await page.keyboard.press("Enter");
  await page.getByRole("menu", { name: "File" }).waitFor();
  await page.mouse.click(600, 400);
  await page.locator(".app-menu-popup").waitFor({ state: "detached" });
});

test("closing the active middle tab of three opens the rightmost", async () => {
  const { page } = app;
  for (let i = 0; i < 3; i++) {
    const count = await page.locator(".document-tab").count();
    await page.keyboard.press("Control+n");
    await page.locator(".document-tab").nth(count).waitFor();
    // A new item starts with its name being edited; Escape keeps the proposed name.
    await page.getByRole("textbox", { name: "New name" }).waitFor();
    await page.keyboard.press("Escape");
  }
  const labels = await page.locator(".document-tab-label").allTextContents();
  assert.deepEqual(labels, ["New environment", "New environment 2", "New environment 3"]);
  await page.locator(".document-tab-label").nth(1).click();
  await page.locator(".document-tab.is-active", { hasText: "New environment 2" }).waitFor();
  await page.getByRole("button", { name: "Close New environment 2" }).click();
  await page.locator(".document-tab.is-active", { hasText: "New environment 3" }).waitFor();
  assert.deepEqual(await page.locator(".document-tab-label").allTextContents(), ["New environment", "New environment 3"]);
});

test("a torn-off explorer keeps its place across a reload", async () => {
  const { page } = app;
  const header = page.locator(".explorer-header .explorer-title");
  const box = await header.boundingBox();
  const start = { x: box.x + 20, y: box.y + box.height / 2 };
  await page.mouse.move(start.x, start.y);
  await page.mouse.down();
  await page.mouse.move(start.x + 40, start.y + 10, { steps: 4 });
  assert.equal(await page.locator(".app-sidebar.is-floating").count(), 0, "a short pull does not tear");
  await page.mouse.move(start.x + 400, start.y + 150, { steps: 10 });
  await page.mouse.move(start.x + 420, start.y + 160, { steps: 4 });
  await page.mouse.up();
  const sidebar = page.locator(".app-sidebar.is-floating");
  await sidebar.waitFor();
  const before = await settledBox(sidebar);
  assert.ok(before.x > 200, "the panel moved away from its docked place");
  const main = await page.locator(".app-main").boundingBox();
  assert.equal(main.x, 0, "the main area takes the collapsed column's room");

  await page.reload();
  await waitForFrame(page);
  const after = await settledBox(page.locator(".app-sidebar.is-floating"));
  assert.deepEqual(after, before);
});

test("Escape closes the context menu and restores a maximised panel in one press", async () => {
  const { page } = app;
  await page.keyboard.press("Control+Shift+j");
  await page.locator(".app-stage.has-maximized-panel").waitFor();
  await page.mouse.click(500, 300, { button: "right" });
  const menu = page.getByRole("menu", { name: "Application context menu" });
  await menu.waitFor();
  await page.keyboard.press("Escape");
  await menu.waitFor({ state: "detached" });
  await page.locator(".app-stage.has-maximized-panel").waitFor({ state: "detached" });

  await page.keyboard.press("Control+Shift+j");
  await page.mouse.click(500, 300, { button: "right" });
  await menu.getByRole("menuitem", { name: /Refresh/ }).focus();
  await page.keyboard.press("Escape");
  await menu.waitFor({ state: "detached" });
  assert.equal(await page.locator(".app-stage.has-maximized-panel").count(), 1, "only the menu closed");
});

test("the context menu keeps 194 px from the right and 84 px from the bottom", async () => {
  const { page } = app;
  await page.mouse.click(1090, 710, { button: "right" });
  const box = await page.getByRole("menu", { name: "Application context menu" }).boundingBox();
  assert.equal(box.x, 1100 - 194);
  assert.equal(box.y, 720 - 84);
  assert.equal(box.width, 186);
});

test("under reduced motion the start-up mark is never shown", async () => {
  await app.close();
  app = await openApp({ reducedMotion: "reduce" });
  const { page } = app;
  await page.addInitScript(() => {
    new MutationObserver(() => {
      if (document.querySelector(".startup-mark")) window.sawStartupMark = true;
    }).observe(document, { childList: true, subtree: true });
  });
  await page.reload();
  await page.waitForSelector(".app-topbar");
  await page.waitForTimeout(300);
  assert.equal(await page.evaluate(() => window.sawStartupMark ?? false), false);
});

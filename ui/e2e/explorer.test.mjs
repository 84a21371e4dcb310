// The Explorer against the real core: items made, renamed, moved and deleted from the panel, and
// what a reload brings back.
import assert from "node:assert/strict";
import { join } from "node:path";
import { afterEach, beforeEach, test } from "node:test";
import { RESULTS, openApp, waitForFrame } from "./page.mjs";

let app;
beforeEach(async () => {
  app = await openApp();
});
afterEach(async () => {
  assert.deepEqual(app.policyErrors, [], "no content security policy violation");
  await app.close();
});

const tree = (page) => page.getByRole("tree", { name: "Folders and environments" });
const row = (page, name) => tree(page).getByRole("treeitem", { name, exact: true });

/** The rows as "level name", top to bottom. */
const rows = (page) =>
  tree(page)
    .getByRole("treeitem")
    .evaluateAll((items) => items.map((i) => `${i.getAttribute("aria-level")} ${i.querySelector(".explorer-name")?.textContent}`));

/** Presses a header button and gives the new row a name (Escape keeps the proposed one). */
async function create(page, button, name) {
  await page.getByRole("button", { name: button, exact: true }).click();
  const field = page.getByRole("textbox", { name: "New name" });
  await field.waitFor();
  if (name === undefined) {
    await field.press("Escape");
  } else {
    await field.fill(name);
    await field.press("Enter");
  }
  await field.waitFor({ state: "detached" });
  if (name !== undefined) await row(page, name).waitFor();
}

test("a folder and an environment made and renamed in the Explorer come back after a reload", async () => {
  const { page } = app;
  await tree(page).getByText("No environments yet. Create one with the buttons above.").waitFor();
  await create(page, "New folder", "Research");
  await create(page, "New environment");
  await row(page, "New environment").waitFor();
  await row(page, "New environment").press("F2");
  const field = page.getByRole("textbox", { name: "New name" });
  assert.equal(await field.evaluate((input) => input.value.slice(input.selectionStart, input.selectionEnd)), "New environment");
  await field.fill("  Momentum ");
  await field.press("Enter");
  await row(page, "Momentum").waitFor();
  assert.deepEqual(await rows(page), ["1 Research", "2 Momentum"]);
  await page.locator(".document-tab.is-active", { hasText: "Momentum" }).waitFor();
  await page.waitForTimeout(500);
  await page.screenshot({ path: join(RESULTS, "explorer-tree.png") });

  await page.reload();
  await waitForFrame(page);
  await row(page, "Momentum").waitFor();
  assert.deepEqual(await rows(page), ["1 Research", "2 Momentum"], "the folder is still expanded");
  assert.equal(await row(page, "Momentum").getAttribute("class"), "explorer-row is-selected is-open is-on-path");
  await page.getByRole("button", { name: "Close Momentum" }).click();
  const welcome = page.getByRole("region", { name: "Welcome" });
  await welcome.locator(".welcome-environment", { hasText: "Momentum" }).click();
  await page.locator(".document-tab.is-active", { hasText: "Momentum" }).waitFor();
});

test("dragging moves items, renaming submits or cancels, a refused rename shows the core's text, and Delete asks first", async () => {
  const { page } = app;
  await create(page, "New folder", "Archive");
  await tree(page).click({ position: { x: 60, y: 200 } });
  await create(page, "New environment", "Breakout");
  assert.deepEqual(await rows(page), ["1 Archive", "1 Breakout"]);

  await row(page, "Breakout").dragTo(row(page, "Archive"));
  await page.waitForFunction(() => document.querySelectorAll('[role="treeitem"][aria-level="2"]').length === 1);
  assert.deepEqual(await rows(page), ["1 Archive", "2 Breakout"]);
  await row(page, "Breakout").dragTo(tree(page), { targetPosition: { x: 60, y: 200 } });
  await page.waitForFunction(() => document.querySelectorAll('[role="treeitem"][aria-level="2"]').length === 0);
  assert.deepEqual(await rows(page), ["1 Archive", "1 Breakout"]);
  assert.equal(await page.locator(".is-drop-target").count(), 0, "no drop mark is left behind");

  await row(page, "Breakout").dblclick();
  const field = page.getByRole("textbox", { name: "New name" });
  await field.fill("archive");
  await field.press("Enter");
  const alert = page.getByRole("alert");
  await alert.getByText("Could not rename: an item with that name already exists in this folder").waitFor();
  assert.deepEqual(await rows(page), ["1 Archive", "1 Breakout"]);
  await page.waitForTimeout(300);
  await page.screenshot({ path: join(RESULTS, "explorer-error.png") });
  await alert.getByRole("button", { name: "Close" }).click();
  await alert.waitFor({ state: "detached" });

  await row(page, "Breakout").hover();
  await row(page, "Breakout").getByRole("button", { name: "Rename" }).click();
  await field.fill("Range");
  await field.press("Escape");
  await row(page, "Breakout").waitFor();
  await row(page, "Breakout").dblclick();
  await field.fill("Range");
  await tree(page).click({ position: { x: 60, y: 200 } });
  await row(page, "Range").waitFor();

  await row(page, "Archive").press("Delete");
  await row(page, "Archive").getByText("Delete with its contents?").waitFor();
  await page.waitForTimeout(300);
  await page.screenshot({ path: join(RESULTS, "explorer-delete.png") });
  await row(page, "Archive").getByRole("button", { name: "Cancel" }).click();
  await row(page, "Range").press("Delete");
  await row(page, "Range").getByText("Delete?").waitFor();
  await row(page, "Range").getByRole("button", { name: "Delete" }).click();
  await row(page, "Range").waitFor({ state: "detached" });
  await page.getByRole("region", { name: "Welcome" }).getByText("No environments yet. Create one to start.").waitFor();

  await page.reload();
  await waitForFrame(page);
  await row(page, "Archive").waitFor();
  assert.deepEqual(await rows(page), ["1 Archive"]);
});

import assert from "node:assert/strict";
import { join } from "node:path";
import { afterEach, test } from "node:test";
import { RESULTS, openApp, waitForFrame } from "./page.mjs";

let app;
afterEach(async () => {
  assert.deepEqual(app.policyErrors, [], "no content security policy violation");
  await app.close();
});

async function openMenu(page, name) {
  await page.locator(`[data-menu="${name}"]`).click();
  const menu = page.getByRole("menu", { name });
  await menu.waitFor();
  await page.waitForTimeout(600);  // the rows' entrance
  return menu;
}

// Where each item's label text starts, and whether the item shows its check.
const labelStarts = (menu) =>
  menu.evaluate((popup) =>
    [...popup.querySelectorAll(".app-menu-label")].map((label) => {
      const range = document.createRange();
      range.selectNodeContents(label.lastChild);
      return { left: range.getBoundingClientRect().left, checked: label.textContent.startsWith("✓") };
    }),
  );

for (const [width, height] of [
  [1100, 720],
  [500, 350],
]) {
  test(`menus at ${width} x ${height} fit the window, and checked and unchecked labels line up`, async () => {
    app = await openApp({ viewport: { width, height } });
    const { page } = app;
    for (const name of await page.locator(".app-menubar [data-menu]").allTextContents()) {
      const menu = await openMenu(page, name);
      const box = await menu.boundingBox();
      assert.ok(box.y + box.height <= height && box.x + box.width <= width, `${name} menu ends inside the window: ${JSON.stringify(box)}`);
      const starts = await labelStarts(menu);
      assert.equal(new Set(starts.map((s) => s.left)).size, 1, `${name} labels start at one x: ${JSON.stringify(starts)}`);
      if (name === "View") assert.ok(starts.some((s) => s.checked) && starts.some((s) => !s.checked));
      await page.screenshot({ path: join(RESULTS, `menu-${name.toLowerCase()}-${width}x${height}.png`) });
      await page.keyboard.press("Escape");
      await page.locator(".app-menu-popup").waitFor({ state: "detached" });
    }
  });
}

test("a menu taller than the window scrolls, and the keyboard reaches its last item", async () => {
  app = await openApp({ viewport: { width: 500, height: 350 } });
  const { page } = app;
  const menu = await openMenu(page, "View");
  const sizes = await menu.evaluate((popup) => ({ scroll: popup.scrollHeight, client: popup.clientHeight }));
  assert.ok(sizes.scroll > sizes.client, `the View menu scrolls: ${JSON.stringify(sizes)}`);
  await page.keyboard.press("End");
  const last = page.locator('[aria-label="View"] [role="menuitem"]').last();
  await page.waitForFunction(() => document.activeElement?.textContent?.includes("Silk"));
  await page.waitForTimeout(300);
  const box = await last.boundingBox();
  assert.ok(box.y >= 30 && box.y + box.height <= 350, `the last item is in view: ${JSON.stringify(box)}`);
  await page.screenshot({ path: join(RESULTS, "menu-view-500x350-end.png") });
});

test("Ctrl+R and F5 load the page again, as the context menu's Refresh does", async () => {
  app = await openApp();
  const { page } = app;
  for (const key of ["Control+r", "F5"]) {
    await page.evaluate(() => {
      window.notReloaded = true;
    });
    await page.keyboard.press(key);
    await page.waitForFunction(() => window.notReloaded !== true);
    await waitForFrame(page);
  }
});

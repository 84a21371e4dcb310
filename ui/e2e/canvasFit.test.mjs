// The strategy canvas at the window's own size (1100 × 720) and at 500 × 350, against the real core:
// nodes added one after another from the library and the Tools menu each land where no other node
// is; the "Add node" library opens over the Engine panel and inside the window; in the small window
// the Properties panel leaves the canvas room.
import assert from "node:assert/strict";
import { join } from "node:path";
import { afterEach, test } from "node:test";
import { addFromLibrary, newEnvironment } from "./canvasSteps.mjs";
import { RESULTS, openApp } from "./page.mjs";

const sizes = [
  { width: 1100, height: 720 },
  { width: 500, height: 350 },
];
const sizeName = ({ width, height }) => `${width}x${height}`;

let app;
afterEach(async () => {
  if (!app) return;
  assert.deepEqual(app.policyErrors, [], "no content security policy violation");
  await app.close();
  app = null;
});

async function addFromTools(page, label) {
  await page.getByRole("menubar", { name: "Application menu" }).getByRole("button", { name: "Tools", exact: true }).click();
  await page.getByRole("menu", { name: "Tools" }).getByRole("menuitem", { name: `Add ${label}`, exact: true }).click();
}

/** The boxes of the nodes on the canvas, as drawn. */
const nodeBoxes = (page) => page.locator(".react-flow__node").evaluateAll((nodes) => nodes.map((n) => n.getBoundingClientRect().toJSON()));
const overlap = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;

test("six nodes added at the same view each land clear of the others, so the canvas shows all six", async () => {
  for (const viewport of sizes) {
    app = await openApp({ viewport });
    const { page } = app;
    await newEnvironment(page, `Six ${viewport.width}`);
    for (const label of ["Relative Strength Index", "Simple Moving Average", "Price Series"]) await addFromLibrary(page, label);
    for (const label of ["Relative Strength Index", "Simple Moving Average", "Price Series"]) await addFromTools(page, label);
    await page.locator(".canvas-counts", { hasText: /^6 nodes/ }).waitFor();
    await page.getByRole("button", { name: "Fit strategy" }).click();
    await page.waitForTimeout(500);
    const boxes = await nodeBoxes(page);
    assert.equal(boxes.length, 6);
    for (const [i, a] of boxes.entries()) for (const b of boxes.slice(i + 1)) assert.ok(!overlap(a, b), `two nodes cover each other at ${sizeName(viewport)}`);
    await page.screenshot({ path: join(RESULTS, `fit-canvas-six-nodes-${sizeName(viewport)}.png`) });
    await app.close();
    app = null;
  }
});

test("the node library opens over the Engine panel and inside the window", async () => {
  for (const viewport of sizes) {
    app = await openApp({ viewport });
    const { page } = app;
    await newEnvironment(page, `Library ${viewport.width}`);
    await page.keyboard.press("Control+j");
    await page.getByRole("region", { name: "Engine data" }).waitFor();
    await page.getByRole("button", { name: "Add node" }).click();
    const library = page.getByRole("dialog", { name: "Node library" });
    await library.waitFor();
    const box = await library.evaluate((el) => el.getBoundingClientRect().toJSON());
    assert.ok(box.top >= 0 && box.left >= 0 && box.bottom <= viewport.height && box.right <= viewport.width, `the library is inside the window at ${sizeName(viewport)}`);
    // Its lowest entry is the top thing there: no panel lies over it.
    const onTop = await library.evaluate((el) => {
      const r = el.getBoundingClientRect();
      return el.contains(document.elementFromPoint(r.left + r.width / 2, r.bottom - 6));
    });
    assert.ok(onTop, `the library's foot is not covered at ${sizeName(viewport)}`);
    await page.screenshot({ path: join(RESULTS, `fit-canvas-library-${sizeName(viewport)}.png`) });
    await page.keyboard.press("Escape");
    await library.waitFor({ state: "detached" });
    await app.close();
    app = null;
  }
});

test("in the small window the Properties panel leaves the canvas room", async () => {
  app = await openApp({ viewport: { width: 500, height: 350 } });
  const { page } = app;
  await newEnvironment(page, "Room");
  await addFromLibrary(page, "Relative Strength Index");
  await page.locator(".react-flow__node").first().locator(".strategy-node-header").click({ force: true });
  const inspector = page.getByRole("complementary", { name: "Node inspector" });
  await inspector.getByRole("heading", { name: "Relative Strength Index" }).waitFor();
  const canvas = await page.locator(".react-flow").evaluate((el) => el.getBoundingClientRect().width);
  const properties = await page.locator(".properties-host").evaluate((el) => el.getBoundingClientRect().width);
  assert.ok(canvas >= 190, `the canvas is ${canvas} px wide`);
  assert.ok(properties >= 180, `Properties is ${properties} px wide`);
  await page.waitForTimeout(300);
  await page.screenshot({ path: join(RESULTS, "fit-canvas-properties-500x350.png") });
  await page.setViewportSize({ width: 1100, height: 720 });
  await page.waitForTimeout(300);
  const wide = await page.locator(".properties-host").evaluate((el) => el.clientWidth);
  assert.equal(wide, 264, "at the window's own size Properties is 264 px wide again");
  await page.screenshot({ path: join(RESULTS, "fit-canvas-properties-1100x720.png") });
});

// The strategy canvas against the real core: nodes added from the library and wired, a refused
// connection explained, a parameter set in Properties and calculated on the sample data, undo and
// redo from the keyboard, what a reload brings back, saved or as a draft, the nodes' face when the
// view is zoomed far out, and a calculated output opened in the Market workspace.
import assert from "node:assert/strict";
import { join } from "node:path";
import { afterEach, beforeEach, test } from "node:test";
import { startFakeExchange } from "./fakeExchange.mjs";
import { openMarketApp } from "./marketApp.mjs";
import { addFromLibrary as addNode, newEnvironment } from "./canvasSteps.mjs";
import { RESULTS, openApp, settledBox, waitForFrame } from "./page.mjs";
import { callCore } from "./pageHost.mjs";

let app;
beforeEach(async () => {
  app = await openApp();
});
afterEach(async () => {
  assert.deepEqual(app.policyErrors, [], "no content security policy violation");
  await app.close();
});

const node = (page, title) => page.locator(".react-flow__node", { has: page.locator(".strategy-node-title", { hasText: title }) });
const counts = (page) => page.locator(".canvas-counts").textContent();
const inspector = (page) => page.getByRole("complementary", { name: "Node inspector" });

/** A click on the canvas away from nodes and messages: the focus leaves every field. */
async function clickEmpty(page) {
  const pane = await page.locator(".react-flow__pane").boundingBox();
  await page.mouse.click(pane.x + pane.width - 30, pane.y + pane.height - 30);
}

async function addFromLibrary(page, label) {
  await addNode(page, label);
  await node(page, label).waitFor();
}

/** Drags with the mouse in small steps, as a hand does. */
async function drag(page, from, to) {
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  for (let i = 1; i <= 10; i++) await page.mouse.move(from.x + ((to.x - from.x) * i) / 10, from.y + ((to.y - from.y) * i) / 10);
  await page.mouse.up();
}

async function moveNode(page, title, dx, dy) {
  const box = await node(page, title).locator(".strategy-node-header").boundingBox();
  await drag(page, { x: box.x + 30, y: box.y + 10 }, { x: box.x + 30 + dx, y: box.y + 10 + dy });
}

const centre = (box) => ({ x: box.x + box.width / 2, y: box.y + box.height / 2 });
const handle = (page, title, port) => node(page, title).locator(`.react-flow__handle[data-handleid="${port}"]`);

async function wire(page, from, output, to, input) {
  await drag(page, centre(await handle(page, from, output).boundingBox()), centre(await handle(page, to, input).boundingBox()));
}

/** Saves a graph as a new environment through the core and opens it; answers the environment's id. */
async function openSaved(page, name, graph) {
  const { id } = await callCore(app.url, "explorer_create", { parent: null, kind: "environment", name });
  await callCore(app.url, "environment_save", { id, graph });
  await page.reload();
  await waitForFrame(page);
  await page.getByRole("treeitem", { name }).click();
  await page.locator(".react-flow__node").first().waitFor();
  return id;
}

/** A new environment with a price series wired into an RSI. */
async function wiredRsi(page, name) {
  await newEnvironment(page, name);
  await addFromLibrary(page, "Price Series");
  await moveNode(page, "Price Series", -320, -60);
  await addFromLibrary(page, "Relative Strength Index");
  await wire(page, "Price Series", "value", "Relative Strength Index", "series");
  await page.waitForFunction(() => document.querySelector(".canvas-counts")?.textContent === "2 nodes · 1 connections");
}

/** The RSI of `wiredRsi` selected and calculated on the sample data; answers its preview section. */
async function calculatedRsi(page) {
  await wiredRsi(page, "Output");
  await node(page, "Relative Strength Index").locator(".strategy-node-header").click();
  const preview = inspector(page).getByRole("region", { name: "Calculation preview" });
  await preview.getByRole("button", { name: "Calculate selected node" }).click();
  await preview.getByRole("table").waitFor();
  return preview;
}

/** The sample table's rows as "date value". */
const sampleRows = (page) =>
  page
    .getByRole("table", { name: "Sample observations and calculated values" })
    .locator("tbody tr")
    .evaluateAll((rows) => rows.map((r) => [...r.cells].map((c) => c.textContent).join(" ")));

test("nodes from the library are wired, explained, calculated, undone and redone, and come back after a reload", async () => {
  const { page } = app;
  await newEnvironment(page, "Momentum");
  await addFromLibrary(page, "Price Series");
  await moveNode(page, "Price Series", -260, -140);
  await addFromLibrary(page, "Relative Strength Index");
  await moveNode(page, "Relative Strength Index", -260, 100);
  await addFromLibrary(page, "Compare");
  await moveNode(page, "Compare", 20, 0);
  assert.equal(await counts(page), "3 nodes · 0 connections");

  await wire(page, "Price Series", "value", "Relative Strength Index", "series");
  await page.waitForFunction(() => document.querySelector(".canvas-counts")?.textContent === "3 nodes · 1 connections");
  await wire(page, "Relative Strength Index", "value", "Compare", "left");
  await page.waitForFunction(() => document.querySelector(".canvas-counts")?.textContent === "3 nodes · 2 connections");
  assert.equal(await page.locator(".react-flow__edge.is-port-series").count(), 2);
  assert.equal(await node(page, "Compare").locator(".strategy-node-footer").textContent(), "1 / 2 inputs connected");

  // The page refuses a second source for an input without asking the core.
  await wire(page, "Price Series", "value", "Relative Strength Index", "series");
  const notice = page.locator(".canvas-diagnostics").getByRole("alert");
  await notice.getByText("The action could not be completed").waitFor();
  await notice.getByText("Technical details").click();
  await notice.getByText("Connect declared official output and input ports. Each input accepts one source.").waitFor();
  await notice.getByRole("button", { name: "Dismiss connection message" }).click();
  await notice.waitFor({ state: "detached" });

  // The core refuses a price against an RSI; the notice names the problem.
  await wire(page, "Price Series", "value", "Compare", "right");
  await notice.getByText("These units do not match").waitFor();
  assert.equal(await counts(page), "3 nodes · 2 connections");
  await page.waitForTimeout(300);
  await page.screenshot({ path: join(RESULTS, "canvas-refusal.png") });
  await notice.getByRole("button", { name: "Dismiss connection message" }).click();

  await node(page, "Relative Strength Index").locator(".strategy-node-header").click();
  const panel = inspector(page);
  await panel.getByRole("heading", { name: "Relative Strength Index" }).waitFor();
  const period = panel.getByRole("spinbutton", { name: "Period" });
  const defaultPeriod = await period.inputValue();
  await period.fill("14.5");
  assert.match(await period.getAttribute("class"), /is-invalid/);
  await period.fill("5");
  assert.equal(await period.getAttribute("class"), null);
  await panel.getByRole("button", { name: "Calculate selected node" }).click();
  const preview = panel.getByRole("region", { name: "Calculation preview" });
  await preview.getByRole("table").waitFor();
  const rows = await sampleRows(page);
  assert.equal(rows.length, 10, "one row per sample close");
  assert.ok(rows.every((r) => /^\d{4}-\d{2}-\d{2} /.test(r)), rows.join("\n"));
  assert.ok(rows.slice(0, 5).every((r) => r.endsWith("Unavailable / warmup")), rows.join("\n"));
  assert.ok(rows.slice(5).every((r) => /\d$/.test(r)), rows.join("\n"));
  assert.match(await preview.locator(".sample-summary").textContent(), /^SAMPLE:ALPHA · .+ · UTC · Warmup: 5$/);
  assert.equal(await preview.getByRole("button", { name: "Open output in Market" }).count(), 1);
  await preview.getByRole("table").scrollIntoViewIfNeeded();
  await page.waitForTimeout(300);
  await page.screenshot({ path: join(RESULTS, "canvas-properties.png") });

  // Undo and redo from the keyboard, outside the text field; the parameter edit is one step.
  await clickEmpty(page);
  await node(page, "Relative Strength Index").locator(".strategy-node-header").click();
  await page.keyboard.press("Control+z");
  await page.waitForFunction((value) => document.querySelector('input[type="number"]')?.value === value, defaultPeriod);
  assert.equal(await preview.getByRole("table").count(), 0, "a result never outlives the graph it came from");
  await page.keyboard.press("Control+Shift+Z");
  await page.waitForFunction(() => document.querySelector('input[type="number"]')?.value === "5");
  await page.keyboard.press("Control+z");
  await page.keyboard.press("Control+y");
  await page.waitForFunction(() => document.querySelector('input[type="number"]')?.value === "5");

  await page.locator(".document-tab", { hasText: "Saved" }).or(page.getByText("Saved", { exact: true })).first().waitFor();
  await page.reload();
  await waitForFrame(page);
  await node(page, "Compare").waitFor();
  assert.equal(await counts(page), "3 nodes · 2 connections");
  assert.equal(await page.getByRole("button", { name: "Restore unsaved draft" }).count(), 0, "nothing unsaved after a save");
  await node(page, "Relative Strength Index").locator(".strategy-node-header").click();
  assert.equal(await inspector(page).getByRole("spinbutton", { name: "Period" }).inputValue(), "5");
});

test("an edit followed at once by a reload is offered as a draft, which brings the edit back as one undo step", async () => {
  const { page } = app;
  await wiredRsi(page, "Drafts");
  await page.getByText("Saved", { exact: true }).waitFor();

  // Remove the RSI and reload before the 400 ms autosave.
  await node(page, "Relative Strength Index").locator(".strategy-node-header").click();
  await page.keyboard.press("Delete");
  assert.equal(await counts(page), "1 nodes · 0 connections");
  await page.reload();
  await waitForFrame(page);
  await node(page, "Relative Strength Index").waitFor();
  assert.equal(await counts(page), "2 nodes · 1 connections");
  const restore = page.getByRole("button", { name: "Restore unsaved draft" });
  await page.waitForTimeout(300);
  await page.screenshot({ path: join(RESULTS, "canvas-draft.png") });
  await restore.click();
  await restore.waitFor({ state: "detached" });
  assert.equal(await counts(page), "1 nodes · 0 connections");
  await clickEmpty(page);
  await page.keyboard.press("Control+z");
  assert.equal(await counts(page), "2 nodes · 1 connections");
});

test("a drag undoes in one step, a double click removes a cable, and zoom stops at its limits", async () => {
  const { page } = app;
  await newEnvironment(page, "Gestures");
  await addFromLibrary(page, "Price Series");
  await moveNode(page, "Price Series", -320, -60);
  await addFromLibrary(page, "Simple Moving Average");
  await moveNode(page, "Simple Moving Average", 60, 0);
  await wire(page, "Price Series", "value", "Simple Moving Average", "series");
  await page.waitForFunction(() => document.querySelector(".canvas-counts")?.textContent === "2 nodes · 1 connections");

  const before = await settledBox(node(page, "Simple Moving Average"));
  await moveNode(page, "Simple Moving Average", 120, 90);
  const after = await settledBox(node(page, "Simple Moving Average"));
  // The editor starts a drag once the pointer has left its threshold, so the first step is not carried.
  assert.ok(after.x - before.x > 100 && after.y - before.y > 75, `the node followed the pointer: ${JSON.stringify([before, after])}`);
  await page.keyboard.press("Control+z");
  await page.waitForFunction((x) => Math.abs(document.querySelectorAll(".react-flow__node")[1].getBoundingClientRect().x - x) < 2, before.x);

  const cable = page.locator(".react-flow__edge").first();
  const path = await cable.locator(".react-flow__edge-interaction").boundingBox();
  await page.mouse.dblclick(path.x + path.width / 2, path.y + path.height / 2);
  await page.waitForFunction(() => document.querySelector(".canvas-counts")?.textContent === "2 nodes · 0 connections");

  const scale = () => page.locator(".react-flow__viewport").evaluate((v) => new DOMMatrix(getComputedStyle(v).transform).a);
  for (let i = 0; i < 30; i++) await page.keyboard.press("Control+-");
  assert.equal(Number((await scale()).toFixed(3)), 0.1);
  for (let i = 0; i < 40; i++) await page.keyboard.press("Control+=");
  assert.equal(Number((await scale()).toFixed(3)), 2.5);
  await page.keyboard.press("Control+0");

  // Properties floats by the View command and docks again at the canvas's right edge.
  const host = page.locator(".properties-host");
  const docked = await settledBox(host);
  const floatInspector = async () => {
    await page.locator('[data-menu="View"]').click();
    await page.getByRole("menu", { name: "View" }).getByRole("menuitem", { name: /Float Inspector/ }).click();
  };
  await floatInspector();
  await page.locator(".properties-host.is-floating").waitFor();
  const floating = await settledBox(host);
  assert.ok(floating.width >= 264 && floating.height >= 320, JSON.stringify(floating));
  await page.screenshot({ path: join(RESULTS, "canvas-floating.png") });
  await floatInspector();
  await page.locator(".properties-host.is-floating").waitFor({ state: "detached" });
  assert.deepEqual(await settledBox(host), docked);
});

test("a saved node whose kind left the catalog keeps its data and its cable, and cannot be edited", async () => {
  const { page } = app;
  const graph = {
    formatVersion: 1,
    nodes: [
      { id: "old", kind: "vendor.retired@3", x: 0, y: 0, params: { kept: [1, 2] } },
      { id: "rsi", kind: "official.rsi@1", x: 320, y: 0, params: { period: 5 } },
    ],
    edges: [{ id: "e", source: "old", sourcePort: "out", target: "rsi", targetPort: "series" }],
    viewport: { x: 80, y: 120, zoom: 1 },
  };
  const id = await openSaved(page, "Legacy", graph);
  const old = page.locator(".strategy-node.is-unknown");
  await old.getByText("vendor.retired@3").waitFor();
  assert.equal(await page.locator(".react-flow__edge").count(), 1, "the cable is drawn");
  assert.equal(await old.locator(".react-flow__handle.connectable").count(), 0);
  await old.click();
  await inspector(page).getByText("This saved node type is no longer in the catalog. Its data has not been deleted.").waitFor();
  assert.equal(await inspector(page).getByRole("spinbutton").count(), 0);
  assert.deepEqual(await callCore(app.url, "environment_load", { id }), graph);
});

test("the canvas with Properties at the smallest window", async () => {
  const small = await openApp({ viewport: { width: 500, height: 350 } });
  try {
    const { page } = small;
    await newEnvironment(page, "Small");
    await addFromLibrary(page, "Relative Strength Index");
    await node(page, "Relative Strength Index").locator(".strategy-node-header").click({ force: true });
    await inspector(page).getByRole("heading", { name: "Relative Strength Index" }).waitFor();
    await page.waitForTimeout(300);
    await page.screenshot({ path: join(RESULTS, "canvas-small.png") });
    assert.deepEqual(small.policyErrors, []);
  } finally {
    await small.close();
  }
});

/** Each node's box size and its handles' centres, in graph units from the box's corner, and what its face shows. */
const nodeGeometry = (page) =>
  page.evaluate(() => {
    const zoom = new DOMMatrix(getComputedStyle(document.querySelector(".react-flow__viewport")).transform).a;
    return Object.fromEntries(
      [...document.querySelectorAll(".react-flow__node")].map((n) => {
        const face = n.querySelector(".strategy-node");
        const box = face.getBoundingClientRect();
        const handles = [...n.querySelectorAll(".react-flow__handle")].map((h) => {
          const r = h.getBoundingClientRect();
          return [h.dataset.handleid, (r.x + r.width / 2 - box.x) / zoom, (r.y + r.height / 2 - box.y) / zoom];
        });
        return [n.dataset.id, { size: [box.width / zoom, box.height / zoom], handles, far: face.classList.contains("is-far"), text: face.textContent }];
      }),
    );
  });

/** Whether two lists of numbers (and names) agree to a quarter of a graph unit: layout rounds to fractions of a pixel. */
const close = (a, b) =>
  Array.isArray(a) ? Array.isArray(b) && a.length === b.length && a.every((v, i) => close(v, b[i])) : typeof a === "number" ? Math.abs(a - b) < 0.25 : a === b;

test("far from the graph, nodes draw a face without text whose box and handles stay where the full face has them", async () => {
  const { page } = app;
  const rsi = (id, x, y, appearance) => ({ id, kind: "official.rsi@1", x, y, params: { period: 5, ...(appearance && { __appearance: appearance }) } });
  const graph = {
    formatVersion: 1,
    nodes: [
      { id: "price", kind: "official.price_series@1", x: 0, y: 0, params: {} },
      rsi("rsi", 260, 0),
      { id: "compare", kind: "official.compare@1", x: 520, y: 0, params: {} },
      { id: "market", kind: "market.symbol_reference@1", x: 0, y: 180, params: {} },
      // Compact, with a large tag: the ports push the box past its stored height.
      rsi("small", 260, 180, { height: 60, tagFontSize: 20, width: 150 }),
      // Three inputs make the rows dense.
      { id: "entry", kind: "strategy.long_entry@1", x: 520, y: 180, params: {} },
      { id: "gone", kind: "vendor.retired@3", x: 0, y: 360, params: {} },
    ],
    edges: [
      { id: "e1", source: "price", sourcePort: "value", target: "rsi", targetPort: "series" },
      { id: "e2", source: "rsi", sourcePort: "value", target: "compare", targetPort: "left" },
      { id: "e3", source: "compare", sourcePort: "value", target: "entry", targetPort: "signal" },
    ],
    viewport: { x: 40, y: 60, zoom: 0.55 },
  };
  await openSaved(page, "Far", graph);
  await page.locator(".react-flow__node").nth(graph.nodes.length - 1).waitFor();
  const near = await nodeGeometry(page);
  assert.ok(Object.values(near).every((n) => !n.far && n.text !== ""), JSON.stringify(near));
  const cables = () => page.locator(".react-flow__edge-path").evaluateAll((paths) => paths.map((p) => p.getAttribute("d")));
  const nearCables = await cables();

  // One step out crosses below 0.5; one step in comes back.
  await clickEmpty(page);
  await page.keyboard.press("Control+-");
  await page.locator(".strategy-node.is-far").nth(4).waitFor();
  const far = await nodeGeometry(page);
  for (const [id, node] of Object.entries(near)) {
    const known = id !== "gone";
    assert.equal(far[id].far, known, `${id} shows its far face only when its kind is known`);
    if (known) assert.equal(far[id].text, "", `${id} draws no text`);
    assert.ok(close(far[id].size, node.size), `${id} keeps its size: ${far[id].size} against ${node.size}`);
    assert.ok(close(far[id].handles, node.handles), `${id} keeps its handles in place: ${far[id].handles} against ${node.handles}`);
  }
  // The far layer draws the cables between those handles; the editor has none far out.
  assert.deepEqual(await cables(), []);
  await page.keyboard.press("Control+=");
  await page.locator(".strategy-node.is-far").first().waitFor({ state: "detached" });
  await page.locator(".react-flow__edge-path").nth(nearCables.length - 1).waitFor();
  assert.deepEqual(await cables(), nearCables, "cables end where they did");
  const back = await nodeGeometry(page);
  assert.ok(Object.entries(near).every(([id, node]) => back[id].text === node.text && close(back[id].handles, node.handles)), JSON.stringify(back));
});

/** The far layer's opacity around screen points (the most over the 3 by 3 pixels at each), once it has drawn. */
const layerAlpha = (page, points) =>
  page.evaluate(async (points) => {
    await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
    const layer = document.querySelector(".canvas-far-layer");
    const box = layer.getBoundingClientRect();
    const ratio = layer.width / box.width;
    const ctx = layer.getContext("2d");
    return points.map(({ x, y }) => Math.max(...ctx.getImageData(Math.round((x - box.x) * ratio) - 1, Math.round((y - box.y) * ratio) - 1, 3, 3).data.filter((_, i) => i % 4 === 3)));
  }, points);

/**
 * Screen points on the editor's (clear) far faces, each box's centre, and on the cables the far layer
 * draws between their handles: each cable's middle, which lies halfway between its ends.
 */
const farTargets = (page, edges) =>
  page.evaluate((edges) => {
    const end = (node, port, side) => {
      const r = document.querySelector(`.react-flow__handle.${side}[data-nodeid="${node}"][data-handleid="${port}"]`).getBoundingClientRect();
      return { x: side === "source" ? r.right : r.x, y: r.y + r.height / 2 };
    };
    return {
      boxes: [...document.querySelectorAll(".strategy-node.is-far")].map((n) => {
        const r = n.getBoundingClientRect();
        return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
      }),
      cables: edges.map((e) => {
        const [from, to] = [end(e.source, e.sourcePort, "source"), end(e.target, e.targetPort, "target")];
        return { x: (from.x + to.x) / 2, y: (from.y + to.y) / 2 };
      }),
      editorCables: document.querySelectorAll(".react-flow__edge").length,
    };
  }, edges);

test("far out, one canvas draws the faces and the cables between their handles; nodes are still selected, dragged and boxed, and cables removed", async () => {
  const { page } = app;
  const graph = {
    formatVersion: 1,
    nodes: [
      { id: "price", kind: "official.price_series@1", x: 0, y: 0, params: {} },
      { id: "rsi", kind: "official.rsi@1", x: 400, y: 0, params: { period: 5 } },
      { id: "sma", kind: "official.sma@1", x: 400, y: 300, params: { period: 3 } },
    ],
    edges: [
      { id: "e1", source: "price", sourcePort: "value", target: "rsi", targetPort: "series" },
      { id: "e2", source: "price", sourcePort: "value", target: "sma", targetPort: "series" },
    ],
    viewport: { x: 60, y: 80, zoom: 0.3 },
  };
  const id = await openSaved(page, "Far layer", graph);
  await page.locator(".strategy-node.is-far").nth(2).waitFor();
  const { boxes, cables, editorCables } = await farTargets(page, graph.edges);
  assert.equal(editorCables, 0, "the layer draws the cables, the editor none");
  const pane = await page.locator(".react-flow__pane").boundingBox();
  const bare = { x: pane.x + pane.width - 20, y: pane.y + pane.height - 20 };
  const alphas = await layerAlpha(page, [...boxes, ...cables, bare]);
  assert.ok(alphas.slice(0, -1).every((a) => a > 0), `the layer draws under each box and cable: ${alphas}`);
  assert.equal(alphas.at(-1), 0, "and nothing on the bare pane");

  // A click on a far face selects its node; a drag moves it in one undo step.
  const rsi = node(page, "Relative Strength Index");
  const far = page.locator('.react-flow__node[data-id="rsi"]');
  const start = await settledBox(far);
  await page.mouse.click(start.x + start.width / 2, start.y + start.height / 2);
  await inspector(page).getByRole("heading", { name: "Relative Strength Index" }).waitFor();
  await drag(page, { x: start.x + start.width / 2, y: start.y + start.height / 2 }, { x: start.x + start.width / 2 + 90, y: start.y + start.height / 2 + 60 });
  const moved = await settledBox(far);
  assert.ok(moved.x - start.x > 70 && moved.y - start.y > 45, `the node followed the pointer: ${JSON.stringify([start, moved])}`);
  assert.deepEqual(await layerAlpha(page, [{ x: moved.x + moved.width / 2, y: moved.y + moved.height / 2 }]).then((a) => a[0] > 0), true, "the layer draws it where it went");
  await page.keyboard.press("Control+z");
  await page.waitForFunction((x) => Math.abs(document.querySelector('.react-flow__node[data-id="rsi"]').getBoundingClientRect().x - x) < 2, start.x);
  assert.equal(await rsi.count(), 0, "far faces have no title");

  // A box drawn with Shift around the two right-hand nodes selects both.
  await clickEmpty(page);
  const sma = await settledBox(page.locator('.react-flow__node[data-id="sma"]'));
  await page.keyboard.down("Shift");
  await drag(page, { x: start.x - 10, y: start.y - 10 }, { x: sma.x + sma.width + 10, y: sma.y + sma.height + 10 });
  await page.keyboard.up("Shift");
  await page.waitForFunction(() => document.querySelectorAll(".react-flow__node.selected").length === 2);
  await page.waitForTimeout(100);
  await page.screenshot({ path: join(RESULTS, "canvas-far-selected.png") });

  // While the view is dragged the layer alone draws it; the editor's nodes come back when it stops.
  await clickEmpty(page);
  await page.mouse.move(bare.x, bare.y);
  await page.mouse.down();
  for (let i = 1; i <= 8; i++) await page.mouse.move(bare.x - i * 10, bare.y - i * 5);
  // The editor lets its nodes go within a few frames of the press, and mounts none as the view moves.
  await page.waitForFunction(() => document.querySelectorAll(".react-flow__node").length === 0, null, { timeout: 1000 });
  await page.mouse.move(bare.x - 90, bare.y - 45);
  await page.mouse.move(bare.x - 80, bare.y - 40);
  assert.equal(await page.locator(".react-flow__node").count(), 0, "no node is mounted during the pan");
  await page.mouse.up();
  await page.locator(".strategy-node.is-far").nth(2).waitFor();
  const after = await farTargets(page, graph.edges);
  assert.ok(close([after.boxes[0].x - boxes[0].x, after.boxes[0].y - boxes[0].y], [-80, -40]), JSON.stringify([boxes[0], after.boxes[0]]));
  assert.ok((await layerAlpha(page, [...after.boxes, ...after.cables])).every((a) => a > 0), "the layer drew the moved view");
  await page.screenshot({ path: join(RESULTS, "canvas-far-layer.png") });
  // A click on a cable with Control adds it to the selection (one on the bare pane would clear it); without, it selects the cable alone.
  const box = await settledBox(far);
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
  const heading = inspector(page).getByRole("heading", { name: "Relative Strength Index" });
  await heading.waitFor();
  await page.keyboard.down("Control");
  await page.mouse.click(after.cables[1].x, after.cables[1].y);
  await page.keyboard.up("Control");
  await page.waitForTimeout(200);
  assert.ok(await heading.isVisible(), "the node stays selected");
  await page.mouse.click(after.cables[1].x, after.cables[1].y);
  await inspector(page).getByText("Select a node to view its properties.").waitFor();
  // A double click on a cable removes it, and does not zoom as one on the bare pane does.
  const transform = () => page.locator(".react-flow__viewport").evaluate((v) => v.style.transform);
  const still = await transform();
  await page.mouse.dblclick(after.cables[0].x, after.cables[0].y);
  await page.waitForFunction(() => document.querySelector(".canvas-counts")?.textContent.trim() === "3 nodes · 1 connections", null, { timeout: 2000 });
  assert.equal(await transform(), still);
  assert.ok((await layerAlpha(page, [after.cables[0]]))[0] === 0, "the layer no longer draws it");
  // The undone drag and the removal reach the core with the next autosave.
  let saved;
  for (let tries = 0; tries < 20; tries++, await page.waitForTimeout(100)) {
    saved = await callCore(app.url, "environment_load", { id });
    if (JSON.stringify(saved.nodes) === JSON.stringify(graph.nodes) && saved.edges.length === 1) break;
  }
  assert.deepEqual(saved.nodes, graph.nodes, "the drag was undone and nothing else moved");
  assert.deepEqual(saved.edges, [graph.edges[1]], "the cable went, the other stayed");
});

test("the canvas of a large graph, near and far", async () => {
  const { page } = app;
  const nodes = [];
  const edges = [];
  for (let row = 0; row < 12; row++) {
    for (let col = 0; col < 16; col++) {
      const kind = col === 0 ? "official.price_series@1" : col % 3 === 0 ? "official.rsi@1" : "official.sma@1";
      nodes.push({ id: `n${row}-${col}`, kind, x: col * 300, y: row * 180, params: col === 0 ? {} : { period: 3 } });
      if (col > 0) edges.push({ id: `e${row}-${col}`, source: `n${row}-${col - 1}`, sourcePort: "value", target: `n${row}-${col}`, targetPort: "series" });
    }
  }
  await openSaved(page, "Grid", { formatVersion: 1, nodes, edges, viewport: { x: 40, y: 40, zoom: 0.2 } });
  await page.locator(".strategy-node.is-far").first().waitFor();
  await page.waitForTimeout(300);
  await page.screenshot({ path: join(RESULTS, "canvas-far.png") });
  // Far out the editor has only the nodes in view; a fit still takes in the whole graph.
  await page.waitForTimeout(500);
  await page.getByRole("button", { name: "Fit strategy" }).click();
  await page.waitForTimeout(300);
  const fitted = await page.evaluate(() => {
    const pane = document.querySelector(".react-flow__pane").getBoundingClientRect();
    const m = new DOMMatrix(getComputedStyle(document.querySelector(".react-flow__viewport")).transform);
    return { left: m.e, top: m.f, right: m.e + (15 * 300 + 240) * m.a, bottom: m.f + (11 * 180 + 128) * m.a, width: pane.width, height: pane.height };
  });
  assert.ok(fitted.left >= 0 && fitted.top >= 0 && fitted.right <= fitted.width && fitted.bottom <= fitted.height, JSON.stringify(fitted));
  await page.locator(".canvas-counts").click();
  for (let i = 0; i < 9; i++) await page.keyboard.press("Control+=");
  await page.locator(".strategy-node.is-far").first().waitFor({ state: "detached" });
  await page.waitForTimeout(300);
  await page.screenshot({ path: join(RESULTS, "canvas-near.png") });
  await page.setViewportSize({ width: 500, height: 350 });
  for (let i = 0; i < 9; i++) await page.keyboard.press("Control+-");
  await page.locator(".strategy-node.is-far").first().waitFor();
  await page.waitForTimeout(300);
  await page.screenshot({ path: join(RESULTS, "canvas-far-small.png") });
});

test("a calculated output opens in the Market workspace as a frozen snapshot, which closes again", async () => {
  const exchange = await startFakeExchange();
  try {
    await app.close();
    app = await openMarketApp({ exchange, storage: { "velmar.ui.v1": JSON.stringify({ formatVersion: 1, active: "strategy" }) } });
    const { page } = app;
    const preview = await calculatedRsi(page);
    await preview.getByRole("button", { name: "Open output in Market" }).click();

    const market = page.getByRole("region", { name: "Market workspace" });
    await market.waitFor();
    assert.ok(await page.locator(".strategy-host").isHidden(), "the Strategy workspace gives way");
    const snapshot = market.getByRole("region", { name: "Strategy output snapshot" });
    await snapshot.getByRole("heading", { name: "Strategy output snapshot · Relative Strength Index" }).waitFor();
    assert.match(await snapshot.locator(".output-snapshot-note").textContent(), /^SAMPLE:ALPHA · .+ · Synthetic demo · Frozen snapshot$/);
    await snapshot.getByRole("img", { name: "Relative Strength Index sample output chart" }).waitFor();
    assert.equal(await snapshot.getByText("Source details").count(), 0, "a sample output has no provenance");

    // The snapshot lies above the blocks, beside the pairs directory, within the workspace.
    const blocks = page.getByRole("group", { name: "Pairs blocks" });
    await blocks.waitFor();
    const box = await settledBox(snapshot);
    const board = await blocks.boundingBox();
    const directory = await page.getByRole("complementary", { name: "Markets" }).boundingBox();
    const area = await page.locator(".market-center").boundingBox();
    const apart = (a, b) => a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y || b.y + b.height <= a.y;
    assert.ok(box.y + box.height <= board.y, `the snapshot ends above the board: ${JSON.stringify([box, board])}`);
    assert.ok(apart(box, directory), `the snapshot clears the directory: ${JSON.stringify([box, directory])}`);
    assert.ok(box.x >= area.x && box.x + box.width <= area.x + area.width && box.y + box.height <= area.y + area.height, `the snapshot fits: ${JSON.stringify([box, area])}`);
    await page.waitForTimeout(300);
    await page.screenshot({ path: join(RESULTS, "canvas-market-snapshot.png") });
    await page.setViewportSize({ width: 500, height: 350 });
    await page.waitForTimeout(300);
    await page.screenshot({ path: join(RESULTS, "canvas-market-snapshot-small.png") });

    await snapshot.getByRole("button", { name: "Close output snapshot" }).click();
    await snapshot.waitFor({ state: "detached" });
    await market.waitFor();
  } finally {
    await exchange.close();
  }
});

// The "Read MQL5 code" dialog end to end on the fake core, whose mql5_translate answers a canned
// translation of fakeMql5.mjs's Expert Advisor: a file opened and read, its findings marked,
// filtered and explained, a new reading with a point size, and the graph built in a new environment.
import assert from "node:assert/strict";
import { join } from "node:path";
import { afterEach, test } from "node:test";
import { RSI_SWING_EA } from "./fakeMql5.mjs";
import { RESULTS, openApp } from "./page.mjs";
import { callCore } from "./pageHost.mjs";

let app;
afterEach(async () => {
  assert.deepEqual(app.policyErrors, [], "no content security policy violation");
  await app.close();
});

const dialog = (page) => page.getByRole("dialog", { name: "Read MQL5 code" });
const codePane = (page) => page.getByRole("region", { name: "Code with findings" });
const report = (page) => page.getByRole("region", { name: "What VELMAR found" });
const verdictButton = (page, label) => report(page).getByRole("group", { name: "Findings shown" }).getByRole("button", { name: label });
const marks = (page, verdict) => codePane(page).locator(`.mql5-mark.is-${verdict}`);
const markedTexts = (page, verdict) => marks(page, verdict).allTextContents();

/** The bodies of the page's mql5_translate calls, as sent. */
function translateCalls(page) {
  const calls = [];
  page.on("request", (request) => {
    if (request.url().includes("/ipc/mql5_translate")) calls.push(JSON.parse(request.postData()));
  });
  return calls;
}

async function openDialog(page) {
  await page.locator('[data-menu="File"]').click();
  await page.getByRole("menuitem", { name: /Read MQL5 code/ }).click();
  await dialog(page).waitFor();
}

/** The dialog lies inside the window, and its panes do not run past its bottom edge. */
async function assertFits(page, { width, height }) {
  const box = await dialog(page).boundingBox();
  assert.ok(box.x >= 0 && box.y >= 0 && box.x + box.width <= width && box.y + box.height <= height, `dialog inside: ${JSON.stringify(box)}`);
  for (const pane of [codePane(page), report(page)]) {
    const inner = await pane.boundingBox();
    assert.ok(inner.height >= 60 && inner.y + inner.height <= box.y + box.height, `pane inside the dialog: ${JSON.stringify(inner)}`);
  }
}

/** Whether the element lies wholly inside the scrolled pane's visible box. */
async function inView(element, pane) {
  const [e, p] = [await element.boundingBox(), await pane.boundingBox()];
  return e.y >= p.y - 1 && e.y + e.height <= p.y + p.height + 1;
}

const utf16File = (name, text) => ({ name, mimeType: "text/plain", buffer: Buffer.concat([Buffer.from([0xff, 0xfe]), Buffer.from(text, "utf16le")]) });

test("an Expert Advisor file is read, its findings marked, filtered and explained, and built as a new environment", async () => {
  app = await openApp({ core: "fake" });
  const { page } = app;
  const calls = translateCalls(page);
  await openDialog(page);
  const code = dialog(page).getByRole("textbox", { name: "MQL5 code" });
  assert.ok(await code.evaluate((area) => document.activeElement === area), "the text area has the focus");
  await page.screenshot({ path: join(RESULTS, "mql5-paste-1100x720.png") });

  const fileInput = dialog(page).getByLabel("Open an MQL5 file");
  await fileInput.setInputFiles({ name: "robot.EX5", mimeType: "application/octet-stream", buffer: Buffer.from([1, 2, 3]) });
  await dialog(page).getByRole("alert").getByText("This is a compiled file. VELMAR reads the source, the .mq5 file MetaEditor compiles it from.").waitFor();
  assert.equal(await code.inputValue(), "");

  await fileInput.setInputFiles(utf16File("RSI swing.mq5", RSI_SWING_EA));
  await codePane(page).waitFor();
  assert.equal(await dialog(page).getByRole("alert").count(), 0, "the refusal is gone");
  assert.deepEqual(calls, [{ source: RSI_SWING_EA, point: null }], "the decoded text is sent without a point");
  assert.equal(await codePane(page).locator(".mql5-line").count(), RSI_SWING_EA.split("\n").length);

  // The stop inside the buy call marks its own stretch; ignored findings are hidden at first.
  assert.deepEqual(await markedTexts(page, "different"), ["trade.Buy(0.1, _Symbol, 0, ", ", 0)", "trade.PositionClose(_Symbol);"]);
  assert.deepEqual(await markedTexts(page, "unsupported"), ["#include <Trade\\Trade.mqh>", "close - StopPoints * _Point"]);
  assert.ok((await markedTexts(page, "exact")).includes("rsi[1] < Oversold"));
  assert.equal(await marks(page, "ignored").count(), 0);
  assert.equal(await verdictButton(page, "Not needed").getAttribute("aria-pressed"), "false");
  assert.deepEqual(await report(page).locator(".mql5-section h3").allTextContents(), ["Entry conditions", "Exit conditions", "Indicators", "Risk and size", "Structure"]);
  assert.ok(await report(page).getByText("Start-up handler read").isVisible(), "an empty span is listed");
  await report(page).getByText("The code reads H1 candles. Run the backtest on H1 data.").waitFor();
  await report(page).getByText(/The pieces with no equivalent are left out/).waitFor();

  await verdictButton(page, "Not needed").click();
  assert.deepEqual(await markedTexts(page, "ignored"), ["ArraySetAsSeries(rsi, true);", 'Comment("RSI: ", rsi[1]);']);
  await verdictButton(page, "With a difference").click();
  assert.equal(await marks(page, "different").count(), 0);
  assert.equal(await report(page).getByText("Buy at the next open").count(), 0);
  assert.match(await verdictButton(page, "With a difference").textContent(), /2$/, "the count stays");
  await verdictButton(page, "With a difference").click();

  const stop = marks(page, "unsupported").filter({ hasText: "StopPoints" });
  await stop.hover();
  const tooltip = page.getByRole("tooltip");
  await tooltip.getByText("Stop in points").waitFor();
  assert.ok(await tooltip.getByText("Buy at the next open").isVisible(), "the covering buy is explained too");
  const [markBox, tipBox] = [await stop.boundingBox(), await tooltip.boundingBox()];
  assert.ok(Math.abs(tipBox.y - Math.min(markBox.y + markBox.height + 6, 720 - 140)) < 1, `the tooltip sits under the mark: ${JSON.stringify([markBox, tipBox])}`);
  await page.screenshot({ path: join(RESULTS, "mql5-tooltip-1100x720.png") });

  await stop.click();
  const stopItem = report(page).getByRole("button", { name: /Stop in points/ });
  assert.match(await stopItem.getAttribute("class"), /is-active/);
  assert.ok(await inView(stopItem, report(page)), "the list scrolled to the clicked finding");
  await codePane(page).hover({ position: { x: 12, y: 20 } });
  await page.mouse.wheel(0, 40);
  await tooltip.waitFor({ state: "detached" });
  await codePane(page).evaluate((pane) => pane.scrollTo(0, 0));
  await report(page).getByRole("button", { name: /Close above the SMA/ }).click();
  const exitMark = marks(page, "exact").filter({ hasText: "close > sma[1]" });
  await exitMark.and(page.locator(".is-active")).waitFor();
  await page.waitForTimeout(300);
  assert.ok(await inView(exitMark, codePane(page)), "the code scrolled to the finding's line");
  await page.waitForFunction(() => !document.querySelector(".mql5-piece.is-active"), null, { timeout: 3000 });

  const pointField = report(page).getByLabel("Point size of the market");
  const again = report(page).getByRole("button", { name: "Read again" });
  await pointField.fill("abc");
  assert.ok(await again.isDisabled(), "letters are not a point");
  await pointField.fill("0,01");
  await again.click();
  await report(page).getByText("Stop 300 points below the close").waitFor();
  assert.equal(calls.at(-1).point, 0.01);
  assert.equal(await marks(page, "unsupported").count(), 1);

  await report(page).getByText("Read with the default inputs (1 decided a branch)").click();
  await report(page).getByText("UseExit = true").waitFor();
  await page.waitForTimeout(700);
  await page.screenshot({ path: join(RESULTS, "mql5-result-1100x720.png") });
  await assertFits(page, { width: 1100, height: 720 });

  await report(page).getByRole("button", { name: "Build the graph in a new environment" }).click();
  await dialog(page).waitFor({ state: "detached" });
  await page.getByRole("tree", { name: "Folders and environments" }).getByRole("treeitem", { name: "RSI swing from MQL5" }).waitFor();
  await page.locator(".document-tab.is-active", { hasText: "RSI swing from MQL5" }).waitFor();
  await page.getByRole("button", { name: "Fit strategy" }).click();
  await page.waitForFunction(() => document.querySelectorAll(".react-flow__node").length === 7);
  await page.waitForTimeout(800);
  await page.screenshot({ path: join(RESULTS, "mql5-built-1100x720.png") });

  const [item] = await callCore(app.url, "explorer_list", {});
  const saved = await callCore(app.url, "environment_load", { id: item.id });
  assert.equal(saved.nodes.length, 7);
  assert.equal(saved.edges.length, 7);
  assert.ok(saved.nodes.every((n) => /^[0-9a-f-]{36}$/.test(n.id)), "the nodes have new ids");
  const ids = new Set(saved.nodes.map((n) => n.id));
  assert.ok(saved.edges.every((e) => ids.has(e.source) && ids.has(e.target)), "the edges join the new nodes");
});

test("at 500 x 350 pasted code is read and built as Expert Advisor from MQL5; Escape and the backdrop close the dialog", async () => {
  const size = { width: 500, height: 350 };
  app = await openApp({ core: "fake", viewport: size });
  const { page } = app;
  await openDialog(page);
  const code = dialog(page).getByRole("textbox", { name: "MQL5 code" });
  const read = dialog(page).getByRole("button", { name: "Read code" });
  await code.fill("   ");
  assert.ok(await read.isDisabled(), "blank text is not read");
  await code.fill(RSI_SWING_EA);
  await page.screenshot({ path: join(RESULTS, "mql5-paste-500x350.png") });

  await page.keyboard.press("Escape");
  await dialog(page).waitFor({ state: "detached" });
  await openDialog(page);
  assert.equal(await code.inputValue(), "", "the dialog keeps nothing once closed");
  await page.mouse.click(3, size.height - 3);
  await dialog(page).waitFor({ state: "detached" });

  await openDialog(page);
  await code.fill(RSI_SWING_EA);
  await read.click();
  await codePane(page).waitFor();
  await page.waitForTimeout(700);
  await assertFits(page, size);
  await page.screenshot({ path: join(RESULTS, "mql5-result-500x350.png") });
  await marks(page, "exact").filter({ hasText: "rsi[1] < Oversold" }).click();
  await page.waitForTimeout(400);
  await page.screenshot({ path: join(RESULTS, "mql5-list-500x350.png") });
  assert.ok(await inView(report(page).getByRole("button", { name: /RSI below 45/ }), report(page)), "the list scrolled to the clicked finding");

  await dialog(page).getByRole("button", { name: "Edit code" }).click();
  assert.equal(await code.inputValue(), RSI_SWING_EA);
  await read.click();
  await report(page).getByRole("button", { name: "Build the graph in a new environment" }).click();
  await dialog(page).waitFor({ state: "detached" });
  await page.locator(".document-tab.is-active", { hasText: "Expert Advisor from MQL5" }).waitFor();
  await page.locator(".react-flow__node").first().waitFor();
  await page.waitForTimeout(800);
  await page.screenshot({ path: join(RESULTS, "mql5-built-500x350.png") });
  const [item] = await callCore(app.url, "explorer_list", {});
  assert.equal((await callCore(app.url, "environment_load", { id: item.id })).nodes.length, 7);
});

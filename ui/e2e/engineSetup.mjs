// The Engine's end-to-end set-up: the real core (velmar-page-host) pointed at the loopback fake of
// the exchange, a temporary Downloads folder, an environment holding an RSI strategy made through
// the core, and the page opened on it with the Engine panel showing.
//   const engine = await startEngine();
//   const { page } = await engine.open();
//   await engine.close();
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { startFakeExchange } from "./fakeExchange.mjs";
import { openApp } from "./page.mjs";
import { callCore, startPageHost } from "./pageHost.mjs";

/** POST /ipc/{name} on the host: the answer, or an Error with the rejection's text. */
export const call = (host, name, args = {}) => callCore(host.url, name, args);

const node = (id, kind, params = {}, x = 0) => ({ id, kind, x, y: 0, params });
const edge = (id, source, target, targetPort) => ({ id, source, sourcePort: "value", target, targetPort });

/** Enters when RSI(14) falls below 45, exits when the close rises above its SMA(20). */
export const rsiStrategy = {
  formatVersion: 1,
  nodes: [
    node("price", "official.price_series@1"),
    node("rsi", "official.rsi@1", { period: 14 }, 200),
    node("oversold", "official.compare_level@1", { operator: "lt", level: 45 }, 400),
    node("entry", "strategy.long_entry@1", {}, 600),
    node("sma", "official.sma@1", { period: 20 }, 200),
    node("above", "official.compare@1", { operator: "gt" }, 400),
    node("exit", "strategy.long_exit@1", {}, 600),
  ],
  edges: [
    edge("e0", "price", "rsi", "series"),
    edge("e1", "rsi", "oversold", "series"),
    edge("e2", "oversold", "entry", "signal"),
    edge("e3", "price", "sma", "series"),
    edge("e4", "price", "above", "left"),
    edge("e5", "sma", "above", "right"),
    edge("e6", "above", "exit", "signal"),
  ],
  viewport: { x: 0, y: 0, zoom: 1 },
};

/** A CSV of `rows` candles `seconds` apart whose closes swing around 100, so the RSI strategy trades. */
export function swingingCsv(rows, seconds, start = Date.UTC(2020, 0, 1)) {
  const lines = ["timestamp,open,high,low,close,volume"];
  let previous = 100;
  for (let i = 0; i < rows; i++) {
    const close = Math.round((100 + 8 * Math.sin(i / 6) + 3 * Math.sin(i / 1.7)) * 100) / 100;
    const high = Math.max(previous, close) + 0.5;
    const low = Math.min(previous, close) - 0.5;
    lines.push(`${start + i * seconds * 1000},${previous},${high},${low},${close},10`);
    previous = close;
  }
  return `${lines.join("\n")}\n`;
}

export async function startEngine() {
  const exchange = await startFakeExchange();
  const downloads = mkdtempSync(join(tmpdir(), "velmar-downloads-"));
  const host = await startPageHost({ args: [...exchange.serviceArgs, "--downloads-dir", downloads] });
  const environment = await call(host, "explorer_create", { parent: null, kind: "environment", name: "RSI swing" });
  await call(host, "environment_save", { id: environment.id, graph: rsiStrategy });
  let app = null;
  return {
    exchange,
    host,
    downloads,
    environment,
    call: (name, args) => call(host, name, args),
    /** The page on the host with the environment open and the Engine panel showing. */
    async open(options = {}) {
      process.env.VELMAR_PAGE_URL = host.url;
      try {
        app = await openApp(options);
      } finally {
        delete process.env.VELMAR_PAGE_URL;
      }
      const { page } = app;
      await page.getByRole("tree", { name: "Folders and environments" }).getByRole("treeitem", { name: "RSI swing" }).click();
      await page.locator(".document-tab.is-active", { hasText: "RSI swing" }).waitFor();
      if (!(await engineView(page).isVisible())) await page.keyboard.press("Control+j");
      await engineView(page).waitFor();
      return app;
    },
    async close() {
      await app?.close();
      await host.close();
      await exchange.close();
      rmSync(downloads, { recursive: true, force: true });
    },
  };
}

export const engineView = (page) => page.getByRole("region", { name: "Engine data" });
export const toolbar = (page) => page.getByRole("region", { name: "Backtest toolbar" });
export const statusLine = (page) => toolbar(page).getByRole("status");

/** Waits until the status line reads the text (a string or a pattern). */
export async function waitForStatus(page, text) {
  const wanted = typeof text === "string" ? text : text.source;
  await page.waitForFunction(
    ([w, isPattern]) => {
      const t = document.querySelector(".tb-state")?.textContent ?? "";
      return isPattern ? new RegExp(w).test(t) : t === w;
    },
    [wanted, typeof text !== "string"],
  );
}

/** Opens a toolbar popover by its label; the answer is its panel. */
export async function openPopover(page, label) {
  const panel = toolbar(page).getByRole("group", { name: `${label} options` });
  if (!(await panel.isVisible())) await toolbar(page).locator(`summary.tb-pill[aria-label="${label}"]`).click();
  await panel.waitFor();
  return panel;
}

/** Sets the market's dates through the Dates popover. */
export async function setDates(page, from, to) {
  const panel = await openPopover(page, "Dates");
  await panel.getByLabel("From", { exact: true }).fill(from);
  await panel.getByLabel("To", { exact: true }).fill(to);
  await page.keyboard.press("Escape");
  await panel.waitFor({ state: "detached" });
}

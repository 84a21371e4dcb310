// Timing a run in the Engine view: a dataset chosen in the market box, and the time from the click
// on Run backtest to the new verdict painted, with the core's share (its answer's network time).
//   await chooseDataset(page, "SWINGHUNDRED");
//   const { total, core } = await clickToVerdict(page);
// The same click in a browser no driver records: `plainPage(port, url)` speaks the DevTools protocol
// to that page with no domain enabled, so nothing copies or decodes the answer beside the page.
//   const plain = await plainPage(port, page.url());
//   const { total, core } = await clickToVerdictPlain(plain);
import { createRequire } from "node:module";
import { toolbar } from "./engineSetup.mjs";

const { ws: WebSocket } = createRequire(import.meta.url)("playwright-core/lib/utilsBundle");

/** Chooses one of the user's datasets in the market box by its symbol. */
export async function chooseDataset(page, symbol) {
  const box = toolbar(page).getByRole("combobox", { name: "Market" });
  await box.fill(symbol.toLowerCase());
  await page.getByRole("listbox", { name: "Markets" }).getByRole("option", { name: new RegExp(`^${symbol}`) }).click();
  await page.getByRole("region", { name: "Dataset preview" }).or(page.locator(".backtest-results")).first().waitFor();
}

/**
 * Runs in the page: sets window.__verdict to the figures of the next click on Run backtest, in
 * milliseconds from the click until a new verdict has been painted, with the core's share.
 */
function armVerdict() {
  performance.clearResourceTimings();
  const before = document.querySelector(".backtest-results")?.dataset.runId;
  window.__verdict = new Promise((resolve) => {
    const button = [...document.querySelectorAll(".tb-run")].find((b) => b.textContent.includes("Run backtest"));
    button.addEventListener(
      "click",
      () => {
        const start = performance.now();
        const seen = () => {
          const shown = document.querySelector(".backtest-results")?.dataset.runId;
          return shown !== undefined && shown !== before && document.querySelector(".verdict-card") !== null;
        };
        const done = () =>
          requestAnimationFrame(() =>
            setTimeout(() => {
              const call = performance.getEntriesByType("resource").find((e) => e.name.includes("/ipc/strategy_backtest_csv"));
              resolve({ total: performance.now() - start, core: call ? call.responseEnd - call.startTime : NaN });
            }),
          );
        const observer = new MutationObserver(() => {
          if (!seen()) return;
          observer.disconnect();
          done();
        });
        observer.observe(document.body, { subtree: true, childList: true, attributes: true });
      },
      { once: true, capture: true },
    );
  });
}

/** Milliseconds from the click on Run backtest until a new verdict has been painted, and the core's share. */
export async function clickToVerdict(page) {
  const run = toolbar(page).getByRole("button", { name: "Run backtest" });
  await run.waitFor();
  // The listener is in place before the click; the figures are read after it.
  await page.evaluate(armVerdict);
  await run.click();
  return page.evaluate(() => window.__verdict);
}

/** The page at `url` in the browser whose DevTools port is `port`, as a bare protocol session. */
export async function plainPage(port, url) {
  const targets = await (await fetch(`http://127.0.0.1:${port}/json/list`)).json();
  const target = targets.find((t) => t.type === "page" && t.url === url);
  if (!target) throw new Error(`no page at ${url}`);
  const socket = new WebSocket(target.webSocketDebuggerUrl, { perMessageDeflate: false });
  await new Promise((resolve, reject) => {
    socket.once("open", resolve);
    socket.once("error", reject);
  });
  let lastId = 0;
  const pending = new Map();
  socket.on("message", (data) => {
    const message = JSON.parse(data);
    pending.get(message.id)?.(message);
    pending.delete(message.id);
  });
  const send = (method, params = {}) =>
    new Promise((resolve, reject) => {
      const id = ++lastId;
      pending.set(id, (m) => (m.error ? reject(new Error(`${method}: ${m.error.message}`)) : resolve(m.result)));
      socket.send(JSON.stringify({ id, method, params }));
    });
  return {
    /** The value of a script run in the page, awaited when it is a promise. */
    async evaluate(expression) {
      const { result, exceptionDetails } = await send("Runtime.evaluate", { expression, awaitPromise: true, returnByValue: true });
      if (exceptionDetails) throw new Error(exceptionDetails.exception?.description ?? exceptionDetails.text);
      return result.value;
    },
    /** A protocol command's result; the session enables no domain of its own. */
    send,
    close: () => socket.close(),
  };
}

/** The figures of clickToVerdict, the click made by the page's own script in a plain session. */
export async function clickToVerdictPlain(plain) {
  return plain.evaluate(`(async () => {
    const run = [...document.querySelectorAll(".tb-run")].find((b) => b.textContent.includes("Run backtest"));
    if (!run || run.disabled) throw new Error("Run backtest cannot be clicked");
    (${armVerdict})();
    run.click();
    return window.__verdict;
  })()`);
}

// Timing a run in the Engine view: a dataset chosen in the market box, and the time from the click
// on Run backtest to the new verdict painted, with the core's share (its answer's network time).
//   await chooseDataset(page, "SWINGHUNDRED");
//   const { total, core } = await clickToVerdict(page);
import { toolbar } from "./engineSetup.mjs";

/** Chooses one of the user's datasets in the market box by its symbol. */
export async function chooseDataset(page, symbol) {
  const box = toolbar(page).getByRole("combobox", { name: "Market" });
  await box.fill(symbol.toLowerCase());
  await page.getByRole("listbox", { name: "Markets" }).getByRole("option", { name: new RegExp(`^${symbol}`) }).click();
  await page.getByRole("region", { name: "Dataset preview" }).or(page.locator(".backtest-results")).first().waitFor();
}

/** Milliseconds from the click on Run backtest until a new verdict has been painted, and the core's share. */
export async function clickToVerdict(page) {
  await page.evaluate(() => performance.clearResourceTimings());
  const run = toolbar(page).getByRole("button", { name: "Run backtest" });
  await run.waitFor();
  // The listener is in place before the click; the figures are read after it.
  await page.evaluate(() => {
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
  });
  await run.click();
  return page.evaluate(() => window.__verdict);
}

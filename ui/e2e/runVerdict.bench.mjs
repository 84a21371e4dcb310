// From the click on Run backtest to the verdict painted, in chromium against the real core, for the
// command benchmark's run: 100,000 one-minute candles, RSI(14) below 30 entering with a stop, a
// target and a trailing stop, the close above its SMA(20) exiting, and the environment as the
// strategy, so that each run stores its report and appends a try. Run by hand after a build:
// `node e2e/runVerdict.bench.mjs` (VELMAR_PAGE_HOST names the host). It prints each run's time and
// the core's share (the answer's network time), the best and the median; the limit is 150 ms.
import { rsiStrategy, startEngine, swingingCsv } from "./engineSetup.mjs";
import { chooseDataset, clickToVerdict } from "./verdictTiming.mjs";

const RUNS = 9;
const LIMIT_MS = 150;

const strategy = {
  ...rsiStrategy,
  nodes: rsiStrategy.nodes.map((n) => {
    if (n.id === "oversold") return { ...n, params: { ...n.params, level: 30 } };
    if (n.id === "entry") return { ...n, params: { stop_loss_pct: 1.5, take_profit_pct: 3, trailing_stop_pct: 1 } };
    return n;
  }),
};

const engine = await startEngine();
let app = null;
try {
  await engine.call("environment_save", { id: engine.environment.id, graph: strategy });
  const spec = {
    symbol: "SWINGMINUTES",
    venue: "UNVERIFIED",
    baseCurrency: "SW",
    quoteCurrency: "USD",
    intervalSeconds: 60,
    timestampFormat: "unix_millis",
    source: "Measurement candles",
  };
  await engine.call("dataset_import", { csv: swingingCsv(100_000, 60), fileName: "swing-minutes.csv", spec });
  app = await engine.open();
  const { page } = app;
  // As the window's transport carries answers: without the loopback host's content coding.
  await page.setExtraHTTPHeaders({ "Accept-Encoding": "identity" });
  await page.getByRole("button", { name: "Maximize Engine" }).click();
  await chooseDataset(page, "SWINGMINUTES");
  await clickToVerdict(page);
  const figures = [];
  for (let i = 0; i < RUNS; i++) figures.push(await clickToVerdict(page));
  const ms = (f) => `${Math.round(f.total)} ms (core answer ${Math.round(f.core)} ms)`;
  console.log(`click to verdict, 100,000 one-minute candles: ${figures.map(ms).join(", ")}`);
  const totals = figures.map((f) => f.total).sort((a, b) => a - b);
  const cores = figures.map((f) => f.core).sort((a, b) => a - b);
  const median = totals[Math.floor(RUNS / 2)];
  console.log(
    `best ${Math.round(totals[0])} ms, median ${Math.round(median)} ms (core answer median ${Math.round(cores[Math.floor(RUNS / 2)])} ms); limit ${LIMIT_MS} ms`,
  );
  if (median >= LIMIT_MS) process.exitCode = 1;
} finally {
  await app?.close();
  await engine.close();
}

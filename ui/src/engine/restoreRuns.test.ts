import { beforeEach, expect, it, vi } from "vitest";
import { installMemoryStorage } from "../testing/memoryStorage";
import type { RunReport } from "../api/engineCommands";
import { RunRegistry } from "./runRegistry";
import { ENGINE_KEY, readEngineState } from "./engineState";
import { NOT_FINISHED, createRunRestorer } from "./restoreRuns";

const id = (c: string) => c.repeat(64);
const market = { symbol: "BTCUSDT", interval: "1h", from: "2024-01-01", to: "2024-01-31" };
const runs: Record<string, unknown> = { [id("1")]: { runId: id("1") }, [id("2")]: { runId: id("2"), outputs: [] }, [id("3")]: { runId: id("3") } };
const MISSING = "run_missing: This run is no longer stored.";

let registry: RunRegistry;
let loadRun: ReturnType<typeof vi.fn>;

beforeEach(() => {
  registry = new RunRegistry();
  loadRun = vi.fn(async (runId: string) => {
    if (runs[runId]) return runs[runId];
    throw MISSING;
  });
});

function storeState(state: Record<string, unknown>) {
  installMemoryStorage({ [ENGINE_KEY]: JSON.stringify({ formatVersion: 1, environments: { e: state } }) });
}

it("loads the stored runs, offers the backtest to the registry and gives back the comparison rows", async () => {
  storeState({
    backtestRunId: id("1"),
    calculationRunId: id("2"),
    calculationIndex: 4,
    comparison: {
      request: market,
      heldOut: true,
      rows: [{ symbol: "BTCUSDT", runId: id("3") }, { symbol: "ETHUSDT", runId: id("9") }, { symbol: "SOLUSDT", error: "No data on Binance." }, { symbol: "XRPUSDT" }],
    },
  });
  const restored = await createRunRestorer({ loadRun, registry })("e");
  expect(registry.getRun("e")).toEqual({ runId: id("1") });
  expect(restored).toEqual({
    calculation: runs[id("2")],
    comparison: {
      request: market,
      heldOut: true,
      running: false,
      rows: [
        { symbol: "BTCUSDT", state: "done", run: runs[id("3")] },
        { symbol: "ETHUSDT", state: "error", error: NOT_FINISHED },
        { symbol: "SOLUSDT", state: "error", error: "No data on Binance." },
        { symbol: "XRPUSDT", state: "error", error: NOT_FINISHED },
      ],
    },
  });
  expect(readEngineState("e").comparison?.rows).toHaveLength(4);
});

it("forgets ids answered run_missing and shows no run", async () => {
  storeState({ backtestRunId: id("8"), calculationRunId: id("9"), calculationIndex: 3, scroll: 5 });
  const restored = await createRunRestorer({ loadRun, registry })("e");
  expect(restored).toEqual({ calculation: null, comparison: null });
  expect(registry.getRun("e")).toBeNull();
  expect(readEngineState("e")).toEqual({ scroll: 5 });
});

it.each([
  ["the core cannot be reached", "VELMAR cannot reach its core from this page."],
  ["the command is not there yet", "strategy_run_load is not available yet."],
  ["a disk error", "dataset_storage: Permission denied"],
])("keeps the ids when %s", async (_, reason) => {
  storeState({ backtestRunId: id("1"), calculationRunId: id("2") });
  loadRun.mockRejectedValue(reason);
  await createRunRestorer({ loadRun, registry })("e");
  expect(readEngineState("e")).toEqual({ backtestRunId: id("1"), calculationRunId: id("2") });
});

it("leaves a run shown meanwhile alone and skips loading the backtest when one is already shown", async () => {
  storeState({ backtestRunId: id("1") });
  const restore = createRunRestorer({ loadRun, registry });
  const shown: RunReport = { runId: id("5") };
  let release!: () => void;
  loadRun.mockImplementationOnce(() => new Promise((resolve) => (release = () => resolve(runs[id("1")]))));
  const first = restore("e");
  registry.setRun("e", shown);
  release();
  await first;
  expect(registry.getRun("e")).toBe(shown);

  await createRunRestorer({ loadRun, registry })("e");
  expect(loadRun).toHaveBeenCalledTimes(1);
});

it("answers each environment once per page life", async () => {
  storeState({ calculationRunId: id("2") });
  const restore = createRunRestorer({ loadRun, registry });
  const [a, b] = await Promise.all([restore("e"), restore("e")]);
  expect(a).toBe(b);
  expect(await restore("e")).toBe(a);
  expect(loadRun).toHaveBeenCalledTimes(1);
});

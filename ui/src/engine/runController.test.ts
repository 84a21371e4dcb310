import { beforeEach, describe, expect, it, vi } from "vitest";
import type { GraphDocument } from "../shared/graphDocument";
import { installMemoryStorage } from "../testing/memoryStorage";
import type { CutoffSetting, RunReport } from "../api/engineCommands";
import { RunRegistry } from "./runRegistry";
import { ENGINE_KEY, readEngineState } from "./engineState";
import { createRunController, invalidDrafts, runSettings, type RunControllerDeps } from "./runController";

const ENV = "env-1";
const graph = (period = 14): GraphDocument => ({
  formatVersion: 1,
  nodes: [{ id: "rsi", kind: "official.rsi@1", x: 0, y: 0, params: { period } }],
  edges: [],
  viewport: { x: 0, y: 0, zoom: 1 },
});
const report = (runId: string, over: Partial<RunReport> = {}): RunReport => ({ runId, ...over });

/** A promise settled from outside, for answers that arrive in a chosen order. */
function deferred<T>() {
  let resolve!: (v: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => ((resolve = res), (reject = rej)));
  return { promise, resolve, reject };
}
const settle = () => new Promise((r) => setTimeout(r, 0));

let registry: RunRegistry;
let cutoffListeners: ((s: CutoffSetting) => void)[];
let deps: RunControllerDeps & { commands: { backtest: ReturnType<typeof vi.fn>; ablation: ReturnType<typeof vi.fn>; signals: ReturnType<typeof vi.fn> } };

beforeEach(() => {
  installMemoryStorage();
  registry = new RunRegistry();
  cutoffListeners = [];
  deps = {
    commands: { backtest: vi.fn(), ablation: vi.fn(), signals: vi.fn() },
    registry,
    cutoff: {
      get: vi.fn(() => Promise.reject("ai_cutoff_get is not available yet.")),
      subscribe: (l) => {
        cutoffListeners.push(l);
        return () => void cutoffListeners.splice(cutoffListeners.indexOf(l), 1);
      },
    },
  };
});

const controller = (g = graph()) => {
  const c = createRunController(ENV, g, deps);
  const disconnect = c.getState().connect();
  return { c, state: () => c.getState(), disconnect };
};

describe("drafts and settings", () => {
  const draft = (initialCapital: string, feePct = "0.1", slippagePct = "0.05") => ({ initialCapital, feePct, slippagePct });
  const events = (beforeMinutes: string, afterMinutes: string) => ({ beforeMinutes, afterMinutes });

  it.each([
    [draft(" 500 "), events("60", "240"), []],
    [draft(""), events("60", "240"), ["Initial capital"]],
    [draft("lots"), events("60", "240"), ["Initial capital"]],
    [draft("1e13", "6", "-0.1"), events("60", "240"), ["Initial capital", "Fee per fill (%)", "Slippage per fill (%)"]],
    [draft("1", "0", "5"), events("60", "240"), []],
    [draft("10000"), events("0", "0"), ["Event window"]],
    [draft("10000"), events("10080", "0"), []],
    [draft("10000"), events("10081", "0"), ["Event window"]],
    [draft("10000"), events("1.5", "240"), ["Event window"]],
    [draft("10000"), events(" ", "240"), ["Event window"]],
    [draft("0"), events("-1", "240"), ["Initial capital", "Event window"]],
  ])("%j with %j is invalid in %j", (d, e, invalid) => {
    expect(invalidDrafts(d, e)).toEqual(invalid);
  });

  it("builds the settings in the core's key order, the held-out part by the choice", () => {
    const d = draft(" 500 ");
    const e = events("60", "240");
    const window = { beforeMinutes: 60, afterMinutes: 240 };
    const pct0 = runSettings(d, e, 0, "2024-03-01");
    expect(pct0).toEqual({ initialCapital: 500, feePct: 0.1, slippagePct: 0.05, holdoutPct: 0, eventWindow: window });
    expect(Object.keys(pct0)).toEqual(["initialCapital", "feePct", "slippagePct", "holdoutPct", "eventWindow"]);
    expect(runSettings(d, e, "cutoff", "2024-03-01")).toEqual({
      initialCapital: 500,
      feePct: 0.1,
      slippagePct: 0.05,
      holdoutFrom: 1_709_251_200_000,
      eventWindow: window,
    });
    expect(runSettings(d, e, "cutoff", null)).not.toHaveProperty("holdoutFrom");
    expect(runSettings(d, e, "cutoff", null)).not.toHaveProperty("holdoutPct");
  });

  it("starts from storage or the defaults and stores every change", () => {
    const { state } = controller();
    expect(state().draft).toEqual({ initialCapital: "10000", feePct: "0.1", slippagePct: "0.05" });
    expect(state().eventDraft).toEqual({ beforeMinutes: "60", afterMinutes: "240" });
    expect(readEngineState(ENV)).toMatchObject({ holdout: 0, draft: state().draft });
    state().change("feePct", "6");
    state().changeEvent("afterMinutes", "0");
    state().setHoldout(30);
    expect(state().invalid).toEqual(["Fee per fill (%)"]);
    expect(state().settings).toMatchObject({ feePct: 6, holdoutPct: 30, eventWindow: { beforeMinutes: 60, afterMinutes: 0 } });
    expect(readEngineState(ENV)).toMatchObject({ draft: { feePct: "6" }, eventDraft: { afterMinutes: "0" }, holdout: 30 });
    expect(createRunController(ENV, graph(), deps).getState().draft.feePct).toBe("6");
  });
});

describe("the AI data cutoff", () => {
  it("a stored cutoff choice reads back and falls to 0 once the cutoff is known to be unset", async () => {
    installMemoryStorage({ [ENGINE_KEY]: JSON.stringify({ formatVersion: 1, environments: { [ENV]: { holdout: "cutoff" } } }) });
    const { state } = controller();
    expect(state().holdout).toBe("cutoff");
    await settle();
    expect(state().cutoff).toBeNull();
    expect(state().holdout).toBe(0);
    expect(readEngineState(ENV).holdout).toBe(0);
  });

  it("takes the cutoff from get and every later change, holding out from its day", async () => {
    deps.cutoff.get = vi.fn(async () => ({ cutoff: "2024-03-01", required: false }));
    const { state } = controller();
    state().setHoldout("cutoff");
    await settle();
    expect(state().settings.holdoutFrom).toBe(1_709_251_200_000);
    cutoffListeners.forEach((l) => l({ cutoff: "2024-03-02", required: false }));
    expect(state().settings.holdoutFrom).toBe(1_709_337_600_000);
    cutoffListeners.forEach((l) => l({ cutoff: null, required: false }));
    expect(state().holdout).toBe(0);
    expect(state().settings.holdoutPct).toBe(0);
  });

  it("a change announced before get answers is not overwritten by it", async () => {
    const answer = deferred<CutoffSetting>();
    deps.cutoff.get = () => answer.promise;
    const { state } = controller();
    cutoffListeners.forEach((l) => l({ cutoff: "2024-05-01", required: false }));
    answer.resolve({ cutoff: null, required: false });
    await settle();
    expect(state().cutoff).toBe("2024-05-01");
  });
});

describe("runs", () => {
  it("runs a backtest on a copy of the graph with the settings and the environment as strategy", async () => {
    const g = graph();
    const { state } = controller(g);
    const runId = "f".repeat(64);
    deps.commands.backtest.mockResolvedValue(report(runId, { graphSnapshot: graph() }));
    const running = state().execute("d1", "backtest");
    expect(state().busy).toBe("backtest");
    await running;
    const [sentGraph, datasetId, settings, strategyId] = deps.commands.backtest.mock.calls[0];
    expect(sentGraph).toEqual(g);
    expect(sentGraph).not.toBe(g);
    expect([datasetId, settings, strategyId]).toEqual(["d1", state().settings, ENV]);
    expect(state()).toMatchObject({ busy: false, error: null, run: { runId }, stale: false });
    expect(registry.getRun(ENV)).toEqual(state().run);
    expect(readEngineState(ENV).backtestRunId).toBe(runId);
  });

  it("a signals file drives the signals command, ablation included", async () => {
    const { state } = controller();
    deps.commands.signals.mockResolvedValue(report("s1"));
    await state().execute("d1", "ablation", { text: "time,entry\n", fileName: "s.csv" });
    expect(deps.commands.signals).toHaveBeenCalledWith("time,entry\n", "s.csv", "d1", state().settings, true, ENV);
    expect(deps.commands.ablation).not.toHaveBeenCalled();
    expect(state().stale).toBe(false);
  });

  it("only the second of two executions becomes the run; the first, arriving later, is dropped", async () => {
    const first = deferred<RunReport>();
    const second = deferred<RunReport>();
    deps.commands.backtest.mockReturnValueOnce(first.promise).mockReturnValueOnce(second.promise);
    const { state } = controller();
    const a = state().execute("d1", "backtest");
    const b = state().execute("d1", "backtest");
    second.resolve(report("second"));
    await b;
    first.resolve(report("first"));
    await a;
    expect(state().run?.runId).toBe("second");
    expect(registry.getRun(ENV)?.runId).toBe("second");
    expect(state().busy).toBe(false);
  });

  it("a failure shows its text and keeps the run; a stale failure is dropped", async () => {
    const { state, disconnect } = controller();
    state().show(report("kept"));
    deps.commands.ablation.mockRejectedValueOnce("invalid_costs: Fee and slippage must be between 0 and 5 percent.");
    await state().execute("d1", "ablation");
    expect(state()).toMatchObject({ error: "invalid_costs: Fee and slippage must be between 0 and 5 percent.", busy: false, run: { runId: "kept" } });

    const late = deferred<RunReport>();
    deps.commands.backtest.mockReturnValueOnce(late.promise);
    const running = state().execute("d1", "backtest");
    registry.setRun(ENV, report("from elsewhere"));
    expect(state()).toMatchObject({ busy: false, error: null, run: { runId: "from elsewhere" } });
    late.reject("late failure");
    await running;
    expect(state().error).toBeNull();

    const afterGone = deferred<RunReport>();
    deps.commands.backtest.mockReturnValueOnce(afterGone.promise);
    const pending = state().execute("d1", "backtest");
    disconnect();
    afterGone.resolve(report("too late"));
    await pending;
    expect(state().run?.runId).toBe("from elsewhere");
  });

  it("is stale when the graph's signature moves away from the run's snapshot", () => {
    const { state } = controller(graph(14));
    state().show(report("r", { graphSnapshot: graph(14) }));
    expect(state().stale).toBe(false);
    state().setGraph({ ...graph(14), viewport: { x: 5, y: 5, zoom: 2 } });
    expect(state().stale).toBe(false);
    state().setGraph(graph(21));
    expect(state().stale).toBe(true);
    state().show(report("signals run"));
    expect(state().stale).toBe(false);
  });

  it("starts with the registry's run of its environment", () => {
    registry.setRun(ENV, report("restored"));
    registry.setRun("other", report("not mine"));
    expect(controller().state().run?.runId).toBe("restored");
  });
});

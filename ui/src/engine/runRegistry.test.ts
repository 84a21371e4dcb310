import { describe, expect, it } from "vitest";
import type { RunReport } from "../api/engineCommands";
import { RunRegistry } from "./runRegistry";

const run = (runId: string): RunReport => ({ runId });

describe("the run registry", () => {
  it("setRun tells the environment's listeners in order; offerRun only fills an empty place, silently", () => {
    const registry = new RunRegistry();
    const heard: string[] = [];
    registry.watchRun("a", (r) => heard.push(`first ${r.runId}`));
    const stop = registry.watchRun("a", (r) => heard.push(`second ${r.runId}`));
    registry.watchRun("b", (r) => heard.push(`b ${r.runId}`));

    registry.offerRun("a", run("1"));
    registry.offerRun("a", run("2"));
    expect(registry.getRun("a")).toEqual(run("1"));
    registry.setRun("a", run("3"));
    stop();
    registry.setRun("a", run("4"));
    expect(heard).toEqual(["first 3", "second 3", "first 4"]);
    expect(registry.getRun("a")).toEqual(run("4"));
    expect(registry.getRun("c")).toBeNull();
  });

  it("the same listener added twice is removed once per remover", () => {
    const registry = new RunRegistry();
    const heard: string[] = [];
    const listener = (r: RunReport) => heard.push(r.runId);
    const stopFirst = registry.watchRun("a", listener);
    registry.watchRun("a", listener);
    stopFirst();
    registry.setRun("a", run("1"));
    expect(heard).toEqual(["1"]);
  });
});

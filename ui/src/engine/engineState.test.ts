import { expect, it } from "vitest";
import { installMemoryStorage } from "../testing/memoryStorage";
import { pruneEngineState, rememberEngineState } from "./engineState";

const stored = (data: Map<string, string>) => JSON.parse(data.get("velmar.engine.v1")!);

it("merges fields per environment, dropping undefined ones and damaged entries", () => {
  const data = installMemoryStorage({
    "velmar.engine.v1": JSON.stringify({ formatVersion: 1, environments: { a: { datasetId: "d" }, bad: 3 } }),
  });
  rememberEngineState("a", { backtestRunId: "r1", datasetId: undefined });
  expect(stored(data)).toEqual({ formatVersion: 1, environments: { a: { backtestRunId: "r1" } } });
});

it("prunes vanished environments and writes only when one was removed", () => {
  const data = installMemoryStorage();
  rememberEngineState("a", { x: 1 });
  rememberEngineState("b", { x: 2 });
  const before = data.get("velmar.engine.v1");
  pruneEngineState(() => true);
  expect(data.get("velmar.engine.v1")).toBe(before);
  pruneEngineState((id) => id === "b");
  expect(stored(data).environments).toEqual({ b: { x: 2 } });
});

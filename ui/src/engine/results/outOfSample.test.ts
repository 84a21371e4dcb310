import { beforeEach, describe, expect, it } from "vitest";
import { installBrokenStorage, installMemoryStorage } from "../../testing/memoryStorage";
import { runSignature } from "../graphSignature";
import type { BacktestRun, Validation } from "../runReport";
import { backtestRun } from "../testdata/reportFixtures";
import { blindness, isRevealed, MAX_REVEALS, outOfSampleNote, outOfSampleVerdict, readReveals, REVEALS_KEY, saveReveal, type OutOfSampleReveal } from "./outOfSample";

const HOUR = 3_600_000;
let storage: Map<string, string>;
beforeEach(() => {
  storage = installMemoryStorage();
});

const stored = (): OutOfSampleReveal[] => JSON.parse(storage.get(REVEALS_KEY)!);
const other = (run: BacktestRun, runId: string): BacktestRun => ({ ...run, runId });

describe("a reveal", () => {
  it("records the held-out span of the run, once per run id", () => {
    const run = backtestRun();
    const v = run.validation!;
    expect(isRevealed(run.runId)).toBe(false);
    expect(saveReveal(run, 1000)).toBe(true);
    expect(saveReveal(run, 2000)).toBe(true);
    expect(stored()).toEqual([
      { symbol: "SYNUSDT", from: v.splitTime, to: v.lastTime + HOUR, signature: runSignature(run), runId: run.runId, at: 2000 },
    ]);
    expect(isRevealed(run.runId)).toBe(true);
  });

  it("keeps the last 1000 records", () => {
    const run = backtestRun();
    const old = Array.from({ length: MAX_REVEALS }, (_, i) => ({ symbol: "X", from: 0, to: 1, signature: "", runId: `r${i}`, at: i }));
    storage.set(REVEALS_KEY, JSON.stringify(old));
    saveReveal(run, 5000);
    const list = stored();
    expect(list).toHaveLength(MAX_REVEALS);
    expect(list[0].runId).toBe("r1");
    expect(list.at(-1)!.runId).toBe(run.runId);
  });

  it("reports a failed write", () => {
    const run = backtestRun();
    installBrokenStorage();
    expect(saveReveal(run)).toBe(false);
    expect(blindness(run).text).toBe("Blindness unknown: the record of earlier reveals could not be read on this PC.");
  });
});

describe("blindness", () => {
  it("is blind without an earlier reveal of overlapping candles, and with its own reveal", () => {
    const run = backtestRun();
    expect(blindness(run)).toEqual({ blind: true, text: "Blind: no other run was revealed on these candles." });
    saveReveal(run);
    expect(blindness(run).blind).toBe(true);
  });

  it("names the earliest overlapping reveal of another run on the same symbol", () => {
    const run = backtestRun();
    const v = run.validation!;
    const at = (iso: string) => Date.parse(iso);
    storage.set(
      REVEALS_KEY,
      JSON.stringify([
        { symbol: "SYNUSDT", from: v.lastTime + HOUR, to: v.lastTime + 9 * HOUR, signature: "", runId: "after", at: at("2024-01-01T00:00Z") },
        { symbol: "ETHUSDT", from: v.splitTime, to: v.lastTime, signature: "", runId: "other symbol", at: at("2024-01-02T00:00Z") },
        { symbol: "SYNUSDT", from: v.splitTime - 9 * HOUR, to: v.splitTime + HOUR, signature: "", runId: "late", at: at("2024-06-09T08:15Z") },
        { symbol: "SYNUSDT", from: Date.UTC(2024, 4, 20), to: Date.UTC(2024, 5, 1), signature: "", runId: "early", at: at("2024-05-03T17:42Z") },
      ]),
    );
    expect(blindness(run)).toEqual({
      blind: false,
      text: "Not blind: SYNUSDT candles from 20 May 2024 to 1 Jun 2024, which overlap these, were revealed on 3 May 2024 17:42 UTC in another run.",
    });
  });

  it.each<[string, string]>([
    ["an object", JSON.stringify({ runId: "x" })],
    ["text that is no JSON", "[{"],
  ])("is unknown when the record is %s, and the list last read stays", (_, text) => {
    const run = backtestRun();
    saveReveal(other(run, "seen"));
    expect(readReveals().reveals).toHaveLength(1);
    storage.set(REVEALS_KEY, text);
    expect(blindness(run)).toEqual({ blind: false, text: "Blindness unknown: the record of earlier reveals could not be read on this PC." });
    expect(readReveals()).toMatchObject({ unreadable: true, reveals: [{ runId: "seen" }] });
    expect(isRevealed("seen")).toBe(true);
  });
});

describe("the verdict on the two parts", () => {
  const validation = (inside: [number, number | null], outside: [number, number | null], trades = 5): Validation => ({
    ...backtestRun().validation!,
    inSample: { returnPct: inside[0], benchmarkReturnPct: inside[1], maxDrawdownPct: 1, trades: 9, winRatePct: 50 },
    outOfSample: { returnPct: outside[0], benchmarkReturnPct: outside[1], maxDrawdownPct: 1, trades, winRatePct: 50 },
  });
  it.each<[string, Validation, string, string]>([
    ["no benchmark", validation([1, null], [1, 0]), "neutral", "No buy-and-hold comparison for one of the parts."],
    ["no held-out trades", validation([1, 0], [1, 0], 0), "neutral", "No trades in the held-out candles, so they say nothing about the strategy."],
    ["ahead in both", validation([1, 1], [2, -1]), "good", "Held up: ahead of buy and hold in both parts, including candles the design never saw."],
    ["ahead in-sample only", validation([3, 1], [1, 2]), "bad", "Did not hold up: ahead of buy and hold in-sample, behind it on the held-out candles."],
    ["ahead held out only", validation([0, 1], [2, 2]), "neutral", "Behind buy and hold in-sample but ahead on the held-out candles. One good stretch is not evidence on its own."],
    ["behind in both", validation([0, 1], [1, 2]), "bad", "Behind buy and hold in both parts."],
  ])("with %s", (_, v, tone, text) => {
    expect(outOfSampleVerdict(v)).toEqual({ text, tone });
  });

  it("reads the core's two parts", () => {
    expect(outOfSampleVerdict(backtestRun().validation!).text).toMatch(/buy and hold/);
  });
});

describe("the heading note", () => {
  it("names the share, the candles and the days held out", () => {
    const run = backtestRun();
    const v = run.validation!;
    expect(outOfSampleNote(run)).toBe(`last 30% held out \u00b7 ${v.candles - v.splitBar} candles \u00b7 10 May 2024 \u2192 8 Jun 2024`);
    expect(outOfSampleNote({ ...run, validation: { ...v, mode: "date" } })).toMatch(/^held out from the AI cutoff \u00b7 /);
  });
});

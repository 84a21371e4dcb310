import { describe, expect, it } from "vitest";
import type { RunReport } from "../../api/engineCommands";
import { beatCount, rowFigures, signedPct, signedPp, tradesMark, type ComparisonRow } from "./comparison";
import { comparisonChart, sampledIndexes } from "./comparisonChart";

const run = (equity: number[], excess: number | null | undefined, benchmark?: number): RunReport =>
  ({
    runId: "r",
    timestamps: equity.map((_, i) => i * 3_600_000),
    equity,
    metrics: { totalReturnPct: 1, trades: 3, lowSample: true },
    analysis: { benchmark: benchmark === undefined ? undefined : { totalReturnPct: benchmark }, stats: { excessReturnPct: excess } },
  }) as RunReport;

const done = (symbol: string, r: RunReport): ComparisonRow => ({ symbol, state: "done", run: r });

describe("comparison figures", () => {
  it.each([
    [1234.5, "+1234.50%", "+1234.50 pp"],
    [-0.004, "−0.00%", "−0.00 pp"],
    [0, "0.00%", "0.00 pp"],
    [null, "—", "—"],
    [Number.NaN, "—", "—"],
  ])("%j reads %j and %j", (v, pct, pp) => {
    expect(signedPct(v)).toBe(pct);
    expect(signedPp(v)).toBe(pp);
  });

  it("counts a run without a benchmark as not beating buy and hold", () => {
    const rows = [done("A", run([100, 110], 0)), done("B", run([100, 90], null)), { symbol: "C", state: "error" as const, error: "x" }];
    expect(beatCount(rows)).toEqual({ beat: 1, of: 2 });
    expect(rowFigures(rows[1].run!).benchmarkPct).toBeNull();
    expect(signedPct(rowFigures(rows[1].run!).benchmarkPct)).toBe("—");
  });

  it("counts a market where the strategy never traded by its excess, and its row says it made no trade", () => {
    const idle = run([100, 100], 4.2, -4.2);
    idle.metrics = { totalReturnPct: 0, trades: 0, lowSample: true, winRatePct: null };
    const rows = [done("IDLE", idle), done("B", run([100, 90], -3, 7))];
    expect(beatCount(rows)).toEqual({ beat: 1, of: 2 });
    expect(tradesMark(rowFigures(idle))?.text).toBe(" no trades");
    expect(tradesMark(rowFigures(rows[1].run!))?.text).toBe(" few");
    expect(tradesMark({ trades: 40, lowSample: false })).toBeNull();
  });
});

describe("comparison chart", () => {
  it("rebases each curve to 100, keeps 100 inside the value axis and colours by row position", () => {
    const model = comparisonChart([
      { symbol: "W", state: "waiting" },
      done("UP", run([50, 60, 75], 1)),
      done("ONE", run([10], 1)),
    ])!;
    expect(model.curves.map((c) => [c.symbol, c.colour, c.final])).toEqual([["UP", "#60a5fa", 150]]);
    expect([model.min, model.max]).toEqual([100, 150]);
    expect(model.curves[0].points.split(" ")).toEqual(["8,232", "500,142.4", "992,8"]);
  });

  it("has nothing to draw without a run of two equity values", () => {
    expect(comparisonChart([done("ONE", run([10], 1))])).toBeNull();
  });

  it("thins long curves to every k-th point and keeps the last", () => {
    expect(sampledIndexes(5)).toEqual([0, 1, 2, 3, 4]);
    const long = sampledIndexes(2_500);
    expect(long.slice(0, 3)).toEqual([0, 2, 4]);
    expect(long.at(-1)).toBe(2_499);
    expect(long).toHaveLength(1_251);
  });
});

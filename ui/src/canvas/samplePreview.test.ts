import { describe, expect, it } from "vitest";
import { createSamplePreview, offersPreview, previewRows, previewSummary, type CalculatedSeries } from "./samplePreview";
import { documentOf, testCatalog } from "./testCatalog";

const DAY = 86_400_000;
const series = (values: (number | null)[], unit: CalculatedSeries["unit"] = { kind: "price", currency: "USD" }, warmup = 0): CalculatedSeries => ({
  alignment: { market: { symbol: "SAMPLE:ALPHA" }, timestamps: values.map((_, i) => Date.UTC(2024, 0, 30) + i * DAY) },
  unit,
  values,
  warmup,
});

function deferred<T>() {
  let resolve!: (v: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

describe("sample calculation", () => {
  const graph = documentOf([]);

  it("shows only the answer to the latest press; a reset drops the answer on its way", async () => {
    const calls: ReturnType<typeof deferred<CalculatedSeries>>[] = [];
    const preview = createSamplePreview(() => {
      const call = deferred<CalculatedSeries>();
      calls.push(call);
      return call.promise;
    });
    const first = preview.calculate(graph, "a");
    const second = preview.calculate(graph, "a");
    expect(preview.getState()).toEqual({ state: "running" });
    calls[1].resolve(series([2]));
    await second;
    calls[0].resolve(series([1]));
    await first;
    expect(preview.getState()).toMatchObject({ state: "result", series: { values: [2] } });

    const third = preview.calculate(graph, "a");
    preview.reset();
    calls[2].reject("missing_input: a");
    await third;
    expect(preview.getState()).toEqual({ state: "empty" });
  });

  it("keeps a refusal's text", async () => {
    const preview = createSamplePreview(() => Promise.reject("unavailable_node: Market references cannot execute."));
    await preview.calculate(graph, "a");
    expect(preview.getState()).toEqual({ state: "error", text: "unavailable_node: Market references cannot execute." });
  });

  it.each([
    ["a price series names its currency", { kind: "price", currency: "USD" }, 3, "SAMPLE:ALPHA · USD · UTC · Warmup: 3"],
    ["a condition names its kind", { kind: "signal" }, 0, "SAMPLE:ALPHA · signal · UTC · Warmup: 0"],
    ["a measure names its name", { kind: "measure", name: "RSI" }, 5, "SAMPLE:ALPHA · RSI · UTC · Warmup: 5"],
  ])("%s", (_, unit, warmup, summary) => {
    expect(previewSummary(series([], unit, warmup))).toBe(summary);
  });

  it("writes each value's UTC date and the number with at most 8 fraction digits", () => {
    expect(previewRows(series([null, 1234.56789, 0.000000004, 12.123456789, -3]))).toEqual([
      { date: "2024-01-30", value: "Unavailable / warmup" },
      { date: "2024-01-31", value: "1,234.56789" },
      { date: "2024-02-01", value: "0" },
      { date: "2024-02-02", value: "12.12345679" },
      { date: "2024-02-03", value: "-3" },
    ]);
  });

  it("is offered for kinds that calculate, with outputs and none of them candles", () => {
    const offered = ["official.price_series@1", "official.rsi@1", "official.compare@1", "official.candles@1", "strategy.long_entry@1", "prototype.basic@1"].filter((k) =>
      offersPreview(testCatalog.byKind.get(k)),
    );
    expect(offered).toEqual(["official.price_series@1", "official.rsi@1", "official.compare@1"]);
  });
});

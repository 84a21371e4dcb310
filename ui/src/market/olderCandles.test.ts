import { describe, expect, it, vi } from "vitest";
import type { LiveCandle, OlderCandles } from "./marketTypes";
import { maxChartCandles, mergeOlderCandles, olderCandlesPager } from "./olderCandles";

const candle = (openTime: number, close = openTime): LiveCandle => ({
  openTime,
  open: close,
  high: close,
  low: close,
  close,
  volume: 1,
  quoteVolume: close,
  changePct: 0,
});
const times = (list: readonly LiveCandle[]) => list.map((c) => c.openTime);
const range = (from: number, to: number) => Array.from({ length: to - from }, (_, i) => candle(from + i));

// A command stand-in whose answers the test settles one by one.
function pendingOlder() {
  const waiting: { args: unknown[]; resolve: (v: OlderCandles) => void; reject: (r: unknown) => void }[] = [];
  const older = vi.fn(
    (...args: unknown[]) => new Promise<OlderCandles>((resolve, reject) => void waiting.push({ args, resolve, reject })),
  );
  return { older, waiting };
}
const settle = () => new Promise((r) => setTimeout(r, 0));

const recent = range(100, 110);

// A BTCUSDT 1h pager whose first page of older candles has arrived.
async function pagerAfter(first: OlderCandles) {
  const { older, waiting } = pendingOlder();
  const pager = olderCandlesPager(older);
  pager.view("BTCUSDT", "1h", recent).more();
  waiting[0].resolve(first);
  await settle();
  return { pager, older, waiting };
}

describe("merging older candles", () => {
  it.each([
    ["no older list", [], [3, 4], [3, 4]],
    ["a clean join", [1, 2], [3, 4], [1, 2, 3, 4]],
    ["an overlap keeps the older list's copies", [1, 2, 3], [2, 3, 4], [1, 2, 3, 4]],
    ["nothing newer", [1, 2], [], [1, 2]],
  ])("%s", (_name, older, newer, merged) => {
    const result = mergeOlderCandles(older.map((t) => candle(t, -t)), newer.map((t) => candle(t)));
    expect(times(result)).toEqual(merged);
    // Candles up to the older list's last open time come from the older list.
    const last = older.at(-1) ?? Number.NEGATIVE_INFINITY;
    expect(result.every((c) => (c.openTime <= last ? c.close === -c.openTime : c.close === c.openTime))).toBe(true);
  });
});

describe("older candles pager", () => {
  it("loads the page before the first candle and puts it in front", async () => {
    const { older, waiting } = pendingOlder();
    const pager = olderCandlesPager(older);
    const heard = vi.fn();
    pager.subscribe(heard);

    pager.view("BTCUSDT", "1h", recent).more();
    expect(older).toHaveBeenCalledWith("BTCUSDT", "1h", 100);
    expect(pager.view("BTCUSDT", "1h", recent)).toMatchObject({ loading: true, error: null });
    pager.view("BTCUSDT", "1h", recent).more();
    expect(older).toHaveBeenCalledTimes(1);

    waiting[0].resolve({ candles: range(90, 100), complete: false });
    await settle();
    const view = pager.view("BTCUSDT", "1h", recent);
    expect(times(view.candles)).toEqual([...Array(20).keys()].map((i) => 90 + i));
    expect(view).toMatchObject({ extra: 10, loading: false, full: false, error: null });
    expect(heard).toHaveBeenCalledTimes(2);

    view.more();
    expect(older).toHaveBeenLastCalledWith("BTCUSDT", "1h", 90);
  });

  it("keeps the answer's copies where a new page overlaps the held older list", async () => {
    const { pager, waiting } = await pagerAfter({ candles: range(95, 100), complete: false });
    pager.view("BTCUSDT", "1h", recent).more();
    waiting[1].resolve({ candles: [...range(90, 97).map((c) => ({ ...c, close: -1 }))], complete: false });
    await settle();
    const view = pager.view("BTCUSDT", "1h", recent);
    expect(times(view.candles)).toEqual([...Array(20).keys()].map((i) => 90 + i));
    expect(view.candles.filter((c) => c.close === -1).map((c) => c.openTime)).toEqual([90, 91, 92, 93, 94, 95, 96]);
  });

  it.each([
    ["the answer says so", { candles: range(90, 100), complete: true }],
    ["no candle opens before the first one", { candles: range(100, 105), complete: false }],
    ["the answer is empty", { candles: [], complete: false }],
  ])("is complete when %s, and then asks no more", async (_name, answer) => {
    const { pager, older } = await pagerAfter(answer);
    const view = pager.view("BTCUSDT", "1h", recent);
    expect(view.full).toBe(true);
    view.more();
    expect(older).toHaveBeenCalledTimes(1);
  });

  it("keeps its list on a failure and tries again on the next request", async () => {
    const { pager, older, waiting } = await pagerAfter({ candles: range(95, 100), complete: false });
    pager.view("BTCUSDT", "1h", recent).more();
    waiting[1].reject("Could not reach Binance market data: timeout. Check the internet connection.");
    await settle();
    const view = pager.view("BTCUSDT", "1h", recent);
    expect(view).toMatchObject({ loading: false, full: false, extra: 5, error: "Could not reach Binance market data: timeout. Check the internet connection." });
    view.more();
    expect(older).toHaveBeenLastCalledWith("BTCUSDT", "1h", 95);
    expect(pager.view("BTCUSDT", "1h", recent).error).toBeNull();
  });

  it("stops at the chart candle limit", () => {
    const { older } = pendingOlder();
    const pager = olderCandlesPager(older);
    expect(pager.view("BTCUSDT", "1h", range(0, maxChartCandles)).full).toBe(true);
    pager.view("BTCUSDT", "1h", range(0, maxChartCandles)).more();
    expect(older).not.toHaveBeenCalled();
    pager.view("BTCUSDT", "1h", range(0, maxChartCandles - 1)).more();
    expect(older).toHaveBeenCalledTimes(1);
    pager.view("BTCUSDT", "1h", []).more();
    expect(older).toHaveBeenCalledTimes(1);
  });

  it("starts afresh for another pair or interval and drops the old pair's late page", async () => {
    const { pager, older, waiting } = await pagerAfter({ candles: range(90, 100), complete: false });
    pager.view("BTCUSDT", "1h", recent).more();

    const eth = range(500, 510);
    expect(pager.view("ETHUSDT", "1h", eth)).toMatchObject({ extra: 0, loading: false, full: false });
    pager.view("ETHUSDT", "1h", eth).more();
    expect(older).toHaveBeenLastCalledWith("ETHUSDT", "1h", 500);

    waiting[1].resolve({ candles: range(80, 90), complete: false });
    await settle();
    expect(pager.view("ETHUSDT", "1h", eth)).toMatchObject({ extra: 0, loading: true });
    waiting[2].resolve({ candles: range(490, 500), complete: false });
    await settle();
    expect(times(pager.view("ETHUSDT", "1h", eth).candles)[0]).toBe(490);
    expect(pager.view("BTCUSDT", "1h", recent).extra).toBe(0);
  });
});

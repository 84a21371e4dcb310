import { beforeEach, describe, expect, it } from "vitest";
import { installBrokenStorage, installMemoryStorage } from "../../testing/memoryStorage";
import { cleanDrawings, createDrawingState, drawingStore, fibLevels, ratioText, timeToIndex, type Drawing } from "./chartDrawings";

const KEY = "velmar.market.chart.drawings.v1";
const PAIR = "pair:BTCUSDT";
const D = 86_400_000;
const H = 3_600_000;

const drawing = (id: string, value = 100): Drawing => ({ id, kind: "hline", a: { time: 0, value }, b: { time: 0, value } });

describe("drawing store", () => {
  beforeEach(() => void installMemoryStorage());

  it("keeps the last fifty drawings of a pair", () => {
    const list = Array.from({ length: 51 }, (_, i) => drawing(`d${i}`));
    drawingStore.set(PAIR, list);
    const kept = drawingStore.get(PAIR);
    expect(kept).toHaveLength(50);
    expect(kept[0].id).toBe("d1");
    expect(kept[49].id).toBe("d50");
  });

  it("drops stored drawings with a price of 0, a missing id, an unknown kind or a broken point", () => {
    installMemoryStorage({
      [KEY]: JSON.stringify({
        [PAIR]: [
          drawing("zero", 0),
          { ...drawing(""), id: undefined },
          { ...drawing("kind"), kind: "circle" },
          { ...drawing("time"), a: { time: "x", value: 1 } },
          { ...drawing("x".repeat(60)), extra: 1 },
        ],
      }),
    });
    expect(drawingStore.get(PAIR)).toEqual([{ ...drawing("x".repeat(40)) }]);
    expect(cleanDrawings({})).toBeNull();
  });
});

describe("drawing state", () => {
  beforeEach(() => void installMemoryStorage());
  const at = (time: number, value: number) => ({ time, value });

  it("adds a horizontal line with one click and clears the tool; a second click is not used", () => {
    const s = createDrawingState(PAIR, drawingStore, () => 1_700_000_000_000);
    s.choose("hline");
    expect(s.down(at(H, 100))).toBe(true);
    expect(s.get().tool).toBeNull();
    expect(s.get().list).toMatchObject([{ kind: "hline", a: at(H, 100), b: at(H, 100) }]);
    expect(s.down(at(H, 120))).toBe(false);
    expect(drawingStore.get(PAIR)).toHaveLength(1);
  });

  it("adds a dragged trend line, but not one that ends on its start", () => {
    const s = createDrawingState(PAIR);
    s.choose("trend");
    s.down(at(0, 100));
    expect(s.move(at(0, 100))).toBe(true);
    expect(s.up()).toBe(true);
    expect(s.get()).toMatchObject({ list: [], tool: null, draft: null });
    s.choose("trend");
    s.down(at(0, 100));
    s.move(at(2 * H, 110));
    s.up();
    expect(s.get().list).toMatchObject([{ kind: "trend", a: at(0, 100), b: at(2 * H, 110) }]);
    expect(s.up()).toBe(false);
  });

  it("drops the drag and the tool on Escape, and removes the selection with Delete or Backspace", () => {
    drawingStore.set(PAIR, [drawing("a"), drawing("b"), drawing("c")]);
    const s = createDrawingState(PAIR);
    s.choose("rect");
    s.down(at(0, 100));
    expect(s.key("Escape")).toBe(true);
    expect(s.get()).toMatchObject({ tool: null, draft: null, selected: null });
    expect(s.key("Escape")).toBe(false);
    for (const key of ["Delete", "Backspace"]) {
      s.select(s.get().list[0].id);
      expect(s.key(key)).toBe(true);
    }
    expect(s.get().list.map((d) => d.id)).toEqual(["c"]);
    expect(s.key("Delete")).toBe(false);
    expect(drawingStore.get(PAIR).map((d) => d.id)).toEqual(["c"]);
  });

  it("reads another pair's drawings and drops the tool when the key changes", () => {
    drawingStore.set("pair:ETHUSDT", [drawing("eth")]);
    const s = createDrawingState(PAIR);
    s.choose("fib");
    s.setKey("pair:ETHUSDT");
    expect(s.get()).toMatchObject({ tool: null, list: [{ id: "eth" }] });
    s.setKey(null);
    s.choose("hline");
    expect(s.down(at(0, 1))).toBe(false);
  });

  it("keeps drawing when the storage fails", () => {
    installBrokenStorage();
    const s = createDrawingState(PAIR);
    s.choose("hline");
    s.down(at(0, 100));
    expect(s.get().list).toHaveLength(1);
  });
});

describe("drawing geometry", () => {
  it.each([
    // A time between two daily candles lands between them.
    [[0, D, 2 * D], D, 13 * H, 0.5417],
    [[0, D, 2 * D], D, D, 1],
    [[0, D, 2 * D], D, -D, -1],
    [[0, D, 2 * D], D, 4 * D, 4],
    [[0, D, 2 * D], D, 2 * D, 2],
    [[0, D], 0, 5, 0],
    [[], D, 5, 0],
  ])("timeToIndex(%j, %i, %i) is %f", (times, spacing, t, index) => {
    expect(timeToIndex(times, spacing, t)).toBeCloseTo(index, 4);
  });

  it("puts fib 0 at the end, 1 at the start", () => {
    const levels = fibLevels({ a: { time: 0, value: 100 }, b: { time: 1, value: 200 } });
    expect(levels.map((l) => [ratioText(l.ratio), Math.round(l.value * 1e9) / 1e9])).toEqual([
      ["0", 200],
      ["0.236", 176.4],
      ["0.382", 161.8],
      ["0.5", 150],
      ["0.618", 138.2],
      ["0.786", 121.4],
      ["1", 100],
    ]);
  });
});

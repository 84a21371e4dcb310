import { beforeEach, describe, expect, it } from "vitest";
import { installBrokenStorage, installMemoryStorage } from "../../testing/memoryStorage";
import { charts, evenChain, leaves, type BlockBoard } from "../board/blockBoard";
import { createBoardStore, type BoardStore } from "../board/boardStore";
import { marketBlockCommands } from "../marketBlockCommands";
import { createThemeStore } from "../themeStore";
import { defaultPairsBoard, defaultWorldBoard, pairsSpec, readChartState, worldSpec } from "./blockCatalog";
import { createDockStore } from "./dockStore";
import { createModeStore, type MarketMode } from "./marketMode";
import { dockControl } from "./useDock";

let storage: Map<string, string>;
beforeEach(() => {
  storage = installMemoryStorage();
});

describe("market mode", () => {
  it.each([
    ["world", "world"],
    ["World", "pairs"],
    ["pairs", "pairs"],
  ])("reads %s as %s", (text, mode) => {
    storage.set("velmar.market.mode.v1", text);
    expect(createModeStore().get()).toBe(mode);
  });

  it("reads pairs from broken storage and stores a change as plain text", () => {
    installBrokenStorage();
    expect(createModeStore().get()).toBe("pairs");
    storage = installMemoryStorage();
    const store = createModeStore();
    store.set("world");
    expect(storage.get("velmar.market.mode.v1")).toBe("world");
  });
});

describe("default boards", () => {
  it("lays out the pairs board around the stored pair, with nine statistics blocks", () => {
    storage.set("velmar.market.chart.v1", JSON.stringify({ symbol: "ETHUSDT", interval: "4h" }));
    const { symbol, interval } = readChartState();
    const board = defaultPairsBoard(symbol, interval);
    expect(leaves(board.root).map((l) => l.id)).toEqual(["quote", "c1", "returns", "balance", "distribution", "risk", "range", "candles", "volume", "averages", "last"]);
    expect(charts(board)).toEqual([{ type: "chart", id: "c1", item: "ETHUSDT", interval: "4h" }]);
    expect(board.root).toMatchObject({ direction: "column", ratio: 0.21, fit: "a", b: { ratio: 0.62, a: { direction: "row", ratio: 0.76 } } });
  });

  it.each([
    [{ symbol: "btcusdt", interval: "1h" }, { symbol: "BTCUSDT", interval: "1h" }],
    [{ symbol: "SOLUSDT", interval: "2h" }, { symbol: "SOLUSDT", interval: "1d" }],
    ["not a record", { symbol: "BTCUSDT", interval: "1d" }],
  ])("reads the stored chart state %o as %o", (stored, state) => {
    storage.set("velmar.market.chart.v1", JSON.stringify(stored));
    expect(readChartState()).toEqual(state);
  });

  it("starts the World board with the stored series, or an empty chart for the calendar", () => {
    expect(charts(defaultWorldBoard("Fed funds rate"))[0].item).toBe("Fed funds rate");
    expect(charts(defaultWorldBoard("Calendar"))[0].item).toBeNull();
    expect(charts(defaultWorldBoard(null))[0].item).toBeNull();
    expect(leaves(defaultWorldBoard(null).root).map((l) => l.id)).toEqual(["quote", "c1", "changes", "figures", "source", "values"]);
  });
});

describe("board store", () => {
  const key = "velmar.market.blocks.pairs.v1";
  const store = () => createBoardStore(key, pairsSpec, () => defaultPairsBoard("BTCUSDT", "1d"));

  it("falls back to the default for a refused board and stores each change", () => {
    storage.set(key, JSON.stringify({ root: { type: "chart", id: "c9", item: null }, active: "c9" }));
    const boards = store();
    expect(boards.get()).toEqual(defaultPairsBoard("BTCUSDT", "1d"));
    let told = 0;
    boards.subscribe(() => told++);
    expect(boards.update(() => null)).toBe(false);
    expect(boards.update((b) => b)).toBe(false);
    expect(boards.update((b) => ({ ...b, root: { ...b.root } }))).toBe(false);
    expect(told).toBe(0);
    const next: BlockBoard = { root: { type: "chart", id: "c1", item: "ETHUSDT" }, active: "c1" };
    expect(boards.update(() => next)).toBe(true);
    expect(told).toBe(1);
    expect(JSON.parse(storage.get(key)!)).toEqual(next);
    expect(store().get()).toEqual(next);
  });

  it("reset forgets the stored board", () => {
    const boards = store();
    boards.set({ root: { type: "chart", id: "c1", item: "ETHUSDT" }, active: "c1" });
    boards.reset();
    expect(storage.has(key)).toBe(false);
    expect(boards.get()).toEqual(defaultPairsBoard("BTCUSDT", "1d"));
  });
});

describe("dock store", () => {
  it("keeps only a known side and removes the key for none", () => {
    storage.set("dock", "middle");
    const dock = createDockStore("dock");
    expect(dock.get()).toBeNull();
    dock.set("right");
    expect(storage.get("dock")).toBe("right");
    expect(createDockStore("dock").get()).toBe("right");
    dock.set(null);
    expect(storage.has("dock")).toBe(false);
  });

  it("offers a control only where the theme can dock, saving nothing for the theme's own side", () => {
    const themes = createThemeStore("theme");
    const dock = createDockStore("dock");
    expect(dockControl(dock, themes.get()).control).toBeNull();
    themes.set("galaxy");
    const { control } = dockControl(dock, themes.get());
    expect(control?.side).toBe("left");
    control!.move("right");
    expect(storage.get("dock")).toBe("right");
    dockControl(dock, themes.get()).control!.move("left");
    expect(storage.has("dock")).toBe(false);
  });
});

describe("block commands", () => {
  function setup(theme = "galaxy", mode: MarketMode = "pairs") {
    const themes = createThemeStore("theme");
    themes.set(theme);
    const modes = createModeStore("mode");
    modes.set(mode);
    const boards: Record<MarketMode, BoardStore> = {
      pairs: createBoardStore("pairs-board", pairsSpec, () => defaultPairsBoard("BTCUSDT", "1d")),
      world: createBoardStore("world-board", worldSpec, () => defaultWorldBoard(null)),
    };
    const docks = { pairs: createDockStore("pairs-dock"), world: createDockStore("world-dock") };
    let active = true;
    const commands = marketBlockCommands(() => active, { mode: modes, theme: themes, board: (m) => boards[m], dock: (m) => docks[m] });
    const get = (id: string) => commands.find((c) => c.id === id)!;
    return { commands, get, boards, docks, modes, setActive: (v: boolean) => (active = v) };
  }

  it("names the commands of both modes in order", () => {
    const { commands } = setup();
    const pairs = commands.filter((c) => c.id.startsWith("view.marketBlocks.pairs."));
    expect(pairs.map((c) => c.label)).toEqual([
      "Price at the bottom",
      "Charts on the left",
      "Charts on the right",
      "Charts at the top",
      "Charts at the bottom",
      "Markets on the left",
      "Markets on the right",
      "Markets at the top",
      "Markets at the bottom",
      "New chart, up to 8",
      "Price",
      "Returns",
      "Up and down",
      "Distribution",
      "Risk",
      "Range",
      "Candles",
      "Volume",
      "Averages",
      "Last candle",
      "Reset blocks",
    ]);
    expect(commands.find((c) => c.id === "view.marketBlocks.world.priceLow")?.label).toBe("Last value at the bottom");
    expect(new Set(commands.map((c) => c.section))).toEqual(new Set(["Pairs blocks", "World data blocks"]));
  });

  it("shows a mode's commands only in that mode while the market is active", () => {
    const { get, modes, setActive } = setup();
    expect(get("view.marketBlocks.pairs.newChart").visible?.()).toBe(true);
    expect(get("view.marketBlocks.world.newChart").visible?.()).toBe(false);
    modes.set("world");
    expect(get("view.marketBlocks.world.newChart").visible?.()).toBe(true);
    setActive(false);
    expect(get("view.marketBlocks.world.newChart").visible?.()).toBe(false);
  });

  it("hides the dock commands in classic", () => {
    expect(setup("classic").get("view.marketBlocks.pairs.dock.left").visible?.()).toBe(false);
    expect(setup("galaxy").get("view.marketBlocks.pairs.dock.left").visible?.()).toBe(true);
  });

  it("docks the list, saving nothing for the theme's own side", () => {
    const { get, docks } = setup("galaxy");
    expect(get("view.marketBlocks.pairs.dock.left").checked?.()).toBe(true);
    get("view.marketBlocks.pairs.dock.left").run();
    expect(storage.has("pairs-dock")).toBe(false);
    get("view.marketBlocks.pairs.dock.right").run();
    expect(storage.get("pairs-dock")).toBe("right");
    expect(createDockStore("pairs-dock").get()).toBe("right");
    expect(docks.pairs.get()).toBe("right");
  });

  it("toggles the price band, blocks and charts", () => {
    const { get, boards } = setup();
    get("view.marketBlocks.pairs.priceLow").run();
    expect(get("view.marketBlocks.pairs.priceLow").checked?.()).toBe(true);
    get("view.marketBlocks.pairs.priceLow").run();
    expect(get("view.marketBlocks.pairs.priceLow").checked?.()).toBe(false);
    expect(get("view.marketBlocks.pairs.risk").checked?.()).toBe(true);
    get("view.marketBlocks.pairs.risk").run();
    expect(get("view.marketBlocks.pairs.risk").checked?.()).toBe(false);
    get("view.marketBlocks.pairs.newChart").run();
    expect(charts(boards.pairs.get())).toHaveLength(2);
  });

  it("disables the new chart command at eight charts", () => {
    const { get, boards } = setup();
    boards.pairs.set({ root: evenChain("row", Array.from({ length: 8 }, (_, i) => ({ type: "chart" as const, id: `c${i + 1}`, item: null }))), active: "c1" });
    expect(get("view.marketBlocks.pairs.newChart").enabled?.()).toBe(false);
  });

  it("resets one mode's board and dock side, leaving the other mode's board alone", () => {
    const { get, boards, docks } = setup("galaxy", "world");
    get("view.marketBlocks.pairs.risk").run();
    get("view.marketBlocks.world.figures").run();
    docks.world.set("right");
    get("view.marketBlocks.world.reset").run();
    expect(boards.world.get()).toEqual(defaultWorldBoard(null));
    expect(docks.world.get()).toBeNull();
    expect(storage.has("world-board")).toBe(false);
    expect(get("view.marketBlocks.pairs.risk").checked?.()).toBe(false);
  });
});

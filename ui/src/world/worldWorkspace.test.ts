import { beforeEach, describe, expect, it } from "vitest";
import { installBrokenStorage, installMemoryStorage } from "../testing/memoryStorage";
import { charts, evenChain, type BlockBoard } from "../market/board/blockBoard";
import { eventOf, seriesOf, sourceOf, worldDataOf } from "./testing/worldFixtures";
import {
  attributionLine,
  chooseWorldTopic,
  closeWorldTab,
  followWorldBoard,
  openWorldItem,
  openWorldTab,
  readWorldView,
  reconcileWorldView,
  refreshTooltip,
  showWorldTab,
  sourcesNotice,
  TABS_KEY,
  TOPIC_KEY,
  topicCount,
  updateNotice,
  worldDirectoryRows,
  writeWorldView,
  type WorldView,
} from "./worldWorkspace";

let storage: Map<string, string>;
beforeEach(() => {
  storage = installMemoryStorage();
});

/** A board of charts showing the items (null for an empty chart), the first active. */
const boardShowing = (...items: (string | null)[]): BlockBoard => ({
  root: evenChain(
    "row",
    items.map((item, i) => ({ type: "chart" as const, id: `c${i + 1}`, item })),
  ),
  active: "c1",
});
const view = (current: string, tabs: string[], topic = "All"): WorldView => ({ current, topic, tabs });
const ids = (from: number, to: number) => Array.from({ length: to - from }, (_, i) => `s${from + i}`);

const rates = seriesOf("t10", [4, 4.5], { title: "Treasury yield, 10 years", topic: "Rates", unit: "Percent a year" });
const euro = seriesOf("eur", [1.1, 1.0], { title: "Euro in dollars", topic: "Currencies" });
const eggs = seriesOf("eggs", [2, 3], { title: "Eggs, a dozen", topic: "Food" });
const data = worldDataOf({ series: [rates, euro, eggs], events: [eventOf("fomc", 0)] });

describe("stored view", () => {
  it("reads the last ten of twelve stored tabs, with the stored item and topic", () => {
    storage.set(TABS_KEY, JSON.stringify(ids(0, 12)));
    storage.set("velmar.market.world.v1", "s5");
    storage.set(TOPIC_KEY, "Rates");
    expect(readWorldView()).toEqual({ current: "s5", topic: "Rates", tabs: ids(2, 12) });
  });

  it.each([
    ["{}", []],
    ['["a", 3, "", "a", "b"]', ["a", "b"]],
    [JSON.stringify(["x".repeat(201), "y".repeat(200)]), ["y".repeat(200)]],
  ])("reads the tabs %s as %o", (stored, tabs) => {
    storage.set(TABS_KEY, stored);
    expect(readWorldView().tabs).toEqual(tabs);
  });

  it("falls back to nothing shown under All when storage fails, and writes the three keys together", () => {
    installBrokenStorage();
    expect(readWorldView()).toEqual({ current: "", topic: "All", tabs: [] });
    writeWorldView(view("t10", ["t10"]));
    storage = installMemoryStorage();
    writeWorldView(view("Calendar", ["t10", "Calendar"], "Calendar"));
    expect(Object.fromEntries(storage)).toEqual({
      "velmar.market.world.v1": "Calendar",
      [TOPIC_KEY]: "Calendar",
      [TABS_KEY]: '["t10","Calendar"]',
    });
  });
});

describe("opening and closing", () => {
  it("drops the oldest tab that is neither the Calendar nor on a board chart when an eleventh opens", () => {
    const tabs = ["Calendar", ...ids(0, 9)];
    expect(openWorldTab(tabs, "new", boardShowing("s0"))).toEqual(["Calendar", "s0", ...ids(2, 9), "new"]);
    expect(openWorldTab(tabs, "s3", boardShowing(null))).toBe(tabs);
  });

  it("opens an item from the side of its tab and shows a series on the board", () => {
    const step = openWorldItem(view("t10", ["t10", "eur"]), "eggs", boardShowing("t10"))!;
    expect(step.view).toEqual(view("eggs", ["t10", "eur", "eggs"]));
    expect(step.slide).toBe(1);
    expect(charts(step.board!)[0].item).toBe("eggs");
    expect(openWorldItem(view("eur", ["t10", "eur"]), "t10", boardShowing("t10"))!.slide).toBe(-1);
    expect(openWorldItem(view("gone", ["t10"]), "t10", boardShowing(null))!.slide).toBe(0);
    const calendar = openWorldItem(view("t10", ["t10"]), "Calendar", boardShowing("t10"))!;
    expect([calendar.view.current, calendar.board]).toEqual(["Calendar", null]);
    expect(openWorldItem(view("t10", ["t10"]), "", boardShowing("t10"))).toBeNull();
  });

  it("makes the chart that already shows a series the active one", () => {
    const step = openWorldItem(view("t10", ["t10", "eur"]), "eur", boardShowing("t10", "eur"))!;
    expect(step.board?.active).toBe("c2");
    expect(charts(step.board!).map((c) => c.item)).toEqual(["t10", "eur"]);
  });

  it("hands a closed current tab to the one now at its place, or the last, sliding from its side", () => {
    const tabs = ["t10", "eur", "eggs"];
    const middle = closeWorldTab(view("eur", tabs), "eur", boardShowing("eur"))!;
    expect([middle.view.current, middle.view.tabs, middle.slide]).toEqual(["eggs", ["t10", "eggs"], 1]);
    expect(charts(middle.board!)[0].item).toBe("eggs");
    const last = closeWorldTab(view("eggs", tabs), "eggs", boardShowing("eggs"))!;
    expect([last.view.current, last.slide]).toEqual(["eur", -1]);
    const other = closeWorldTab(view("eggs", tabs), "t10", boardShowing("eggs"))!;
    expect([other.view.current, other.view.tabs, other.board]).toEqual(["eggs", ["eur", "eggs"], null]);
    expect(closeWorldTab(view("t10", ["t10"]), "t10", boardShowing("t10"))).toBeNull();
  });

  it("sets the Calendar topic with its tab and leaves it for a series tab", () => {
    expect(showWorldTab(view("t10", ["t10", "Calendar"], "Rates"), "Calendar", boardShowing("t10"))!.view.topic).toBe("Calendar");
    expect(showWorldTab(view("Calendar", ["t10", "Calendar"], "Calendar"), "t10", boardShowing("t10"))!.view).toEqual(view("t10", ["t10", "Calendar"], "All"));
    expect(showWorldTab(view("Calendar", ["eur", "Calendar"], "Currencies"), "eur", boardShowing("eur"))!.view.topic).toBe("Currencies");
  });
});

describe("choosing a topic", () => {
  it("opens the Calendar with its topic", () => {
    const step = chooseWorldTopic(data, view("t10", ["t10"]), "Calendar", boardShowing("t10"));
    expect(step.view).toEqual(view("Calendar", ["t10", "Calendar"], "Calendar"));
  });

  it("leaves the Calendar for the active chart's series, else the topic's first series", () => {
    const fromCalendar = view("Calendar", ["Calendar"], "Calendar");
    expect(chooseWorldTopic(data, fromCalendar, "Food", boardShowing("eur")).view.current).toBe("eur");
    expect(chooseWorldTopic(data, fromCalendar, "Food", boardShowing(null)).view.current).toBe("eggs");
    expect(chooseWorldTopic(data, fromCalendar, "All", boardShowing("gone")).view.current).toBe("t10");
  });

  it("only filters the list while a series is shown", () => {
    const step = chooseWorldTopic(data, view("t10", ["t10"]), "Food", boardShowing("t10"));
    expect(step).toEqual({ view: view("t10", ["t10"], "Food"), slide: 0, board: null });
  });
});

describe("following the board", () => {
  it("makes the active chart's series current", () => {
    const board = { ...boardShowing("t10", "eur"), active: "c2" };
    expect(followWorldBoard(data, view("t10", ["t10"]), board)).toEqual({ view: view("eur", ["t10", "eur"]), slide: 1, board: null });
    expect(followWorldBoard(data, view("eur", ["eur"]), board)).toBeNull();
    expect(followWorldBoard(data, view("t10", ["t10"]), boardShowing("gone"))).toBeNull();
    expect(followWorldBoard(null, view("t10", ["t10"]), board)).toBeNull();
  });
});

describe("keeping the view consistent with the answer", () => {
  it.each([
    ["a stored topic the answer lacks becomes All", view("t10", ["t10"], "Weather"), view("t10", ["t10"], "All")],
    ["a gone current item gives way to the first valid tab", view("gone", ["old", "eur", "t10"]), view("eur", ["eur", "t10"])],
    ["without a valid tab, the first series", view("gone", ["old"]), view("t10", ["t10"])],
    ["the current item joins the tabs", view("eggs", ["t10"]), view("eggs", ["t10", "eggs"])],
    ["the Calendar is always valid", view("Calendar", ["Calendar", "old"], "Calendar"), view("Calendar", ["Calendar"], "Calendar")],
  ])("%s", (_, stored, wanted) => {
    expect(reconcileWorldView(data, stored, boardShowing("t10")).view).toEqual(wanted);
  });

  it("answers the same view when nothing changes, and nothing shown without series", () => {
    const held = view("t10", ["t10", "Calendar"]);
    expect(reconcileWorldView(data, held, boardShowing("t10")).view).toBe(held);
    expect(reconcileWorldView(worldDataOf(), view("gone", ["gone"]), boardShowing(null)).view).toEqual(view("", []));
  });

  it("puts a new current series in an empty active chart only", () => {
    expect(charts(reconcileWorldView(data, view("gone", []), boardShowing(null)).board!)[0].item).toBe("t10");
    expect(reconcileWorldView(data, view("gone", []), boardShowing("eur")).board).toBeNull();
    expect(reconcileWorldView(data, view("eur", ["eur"]), boardShowing(null)).board).toBeNull();
  });
});

describe("the directory", () => {
  const flat = seriesOf("flat", [5]);
  const all = worldDataOf({ series: [rates, euro, eggs, flat] });
  const rows = (topic: string, search: string, sort: Parameters<typeof worldDirectoryRows>[3]) => worldDirectoryRows(all, topic, search, sort).map((s) => s.id);

  it("filters by topic and search", () => {
    expect(rows("All", "", null)).toEqual(["t10", "eur", "eggs", "flat"]);
    expect(rows("Food", "", null)).toEqual(["eggs"]);
    expect(rows("All", "huevos", null)).toEqual(["eggs"]);
    expect(rows("Calendar", "", null)).toEqual([]);
  });

  it("sorts by the last value or the change, the percent change where there is one, missing values last", () => {
    expect(rows("All", "", { key: "last", direction: "desc" })).toEqual(["flat", "t10", "eggs", "eur"]);
    // eggs +50 %, t10 +0.5 pts, eur −9.09 %, flat has no change.
    expect(rows("All", "", { key: "change", direction: "desc" })).toEqual(["eggs", "t10", "eur", "flat"]);
    expect(rows("All", "", { key: "change", direction: "asc" })).toEqual(["eur", "t10", "eggs", "flat"]);
  });

  it("counts every series under All, a topic's series and the Calendar's events", () => {
    expect([topicCount(data, "All"), topicCount(data, "Rates"), topicCount(data, "Calendar")]).toEqual([3, 1, 1]);
  });
});

describe("notices and footer", () => {
  const shown = worldDataOf({
    fetchedAt: Date.UTC(2024, 2, 1, 9, 30),
    sources: [sourceOf("treasury"), sourceOf("ecb", { name: "ECB", status: "stale" }), sourceOf("bls", { name: "BLS", status: "failed" })],
  });

  it("gives the kept copy's time with a failed update's text", () => {
    expect(updateNotice(shown, "World data could not be downloaded from data.example: timed out")).toBe(
      "World data could not be updated, showing the copy downloaded 2024-03-01 09:30 UTC. World data could not be downloaded from data.example: timed out",
    );
  });

  it("names the sources that did not pass their checks", () => {
    expect(sourcesNotice(shown)).toBe("ECB: showing the last data that passed every check · BLS: no data yet");
    expect(sourcesNotice(worldDataOf())).toBeNull();
  });

  it("says when the next check can run, or which host it asks", () => {
    expect(refreshTooltip(shown, Date.UTC(2024, 2, 1, 9, 35))).toBe(
      "Checked 2024-03-01 09:30 UTC. The snapshot changes twice a day, so the next check can run from 2024-03-01 09:35 UTC",
    );
    expect(refreshTooltip(shown, null)).toBe("Check data.example for a newer snapshot");
  });

  it("credits the snapshot and every source with its licence", () => {
    expect(attributionLine(worldDataOf({ sources: [sourceOf("fed", { name: "Federal Reserve" }), sourceOf("bls", { name: "BLS", license: "CC BY 4.0" })] }))).toBe(
      "VELMAR World data (data.example), official sources, signed by VELMAR's collector. Federal Reserve, Public domain · BLS, CC BY 4.0. Shown for reading only, backtests do not use these values yet.",
    );
  });
});

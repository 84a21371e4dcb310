import { describe, expect, it, vi } from "vitest";
import { installBrokenStorage, installMemoryStorage } from "../testing/memoryStorage";
import { canDock, defaultDock, frameWithListAt, frameWithoutList, splitTracks, terminalFrameProps } from "./themeFrames";
import { THEMES, themeById, type Grid } from "./themes";
import { createThemeStore, THEME_KEY } from "./themeStore";

const theme = (id: string) => themeById(id);
const frameOf = (id: string) => theme(id).frame!;
const table = (grid: Grid | null) => grid && { columns: splitTracks(grid.columns), rows: splitTracks(grid.rows), areas: grid.areas };

describe("theme table", () => {
  it("lists six themes in menu order, each arranging blocks", () => {
    expect(THEMES.map((t) => `${t.id}:${t.label}:${t.background}`)).toEqual([
      "classic:Classic:none",
      "dither:Dither:dither",
      "lines:Line Waves:lines",
      "grid:Grid Scan:grid",
      "galaxy:Galaxy:stars",
      "silk:Silk:silk",
    ]);
    expect(THEMES.every((t) => t.blocks)).toBe(true);
  });

  it("gives every frame a track per area row and every grid rows of one width", () => {
    for (const t of THEMES.filter((t) => t.frame)) {
      expect(splitTracks(t.frame!.rows), t.id).toHaveLength(t.frame!.areas.length);
      expect(splitTracks(t.frame!.columns), t.id).toHaveLength(t.frame!.areas[0].split(" ").length);
      for (const g of [t.frame!, t.bodies!.pairs, t.bodies!.world, t.bodies!.calendar]) {
        const widths = new Set(g.areas.map((a) => a.split(" ").length));
        expect(widths.size, `${t.id} ${g.areas.join(" / ")}`).toBe(1);
      }
    }
  });
});

describe("docking the market list", () => {
  it("splits track lists outside parentheses", () => {
    expect(splitTracks("minmax(0, 1fr)  auto\trepeat(2, minmax(200px,250px))")).toEqual(["minmax(0, 1fr)", "auto", "repeat(2, minmax(200px,250px))"]);
    expect(splitTracks("")).toEqual([]);
  });

  it.each([
    ["classic", null],
    ["dither", "right"],
    ["lines", "top"],
    ["grid", "bottom"],
    ["galaxy", "left"],
    ["silk", "left"],
  ])("%s docks the list %s by default", (id, side) => {
    expect(defaultDock(theme(id))).toBe(side);
    expect(canDock(theme(id))).toBe(side !== null);
  });

  it("takes a list row out with its track, and a list column over with its neighbours", () => {
    expect(table(frameWithoutList(frameOf("lines"))!.frame)).toEqual({
      columns: ["minmax(0,1fr)"],
      rows: ["auto", "auto", "40px", "auto", "auto", "minmax(0,1fr)", "auto", "auto"],
      areas: ["quote", "tabs", "art", "notice", "output", "body", "tape", "status"],
    });
    expect(frameWithoutList(frameOf("silk"))!.frame.areas).toEqual([
      "quote quote",
      "notice notice",
      "output output",
      "tabs tabs",
      "body body",
      "tape tape",
      "status status",
    ]);
  });

  it("refuses frames without a body, with mismatched rows, or without a list", () => {
    expect(frameWithoutList(undefined)).toBeNull();
    expect(frameWithoutList({ columns: "1fr", rows: "auto", areas: ["tabs"] })).toBeNull();
    expect(frameWithoutList({ columns: "1fr", rows: "auto auto", areas: ["body"] })).toBeNull();
    expect(frameWithoutList({ columns: "1fr 1fr", rows: "auto", areas: ["body tabs"] })).toBeNull();
  });

  it("moves galaxy's list to a new right-hand column beside the body", () => {
    expect(table(frameWithListAt(frameOf("galaxy"), "right"))).toEqual({
      columns: ["minmax(200px,240px)", "minmax(0,1fr)", "minmax(240px,300px)"],
      rows: splitTracks(frameOf("galaxy").rows),
      areas: [
        "tabs tabs tabs",
        "quote quote quote",
        "notice notice notice",
        "output output output",
        "body body dir",
        "tape tape tape",
        "status status status",
      ],
    });
  });

  it("puts grid's list on top right above the tabs, below the tape", () => {
    expect(table(frameWithListAt(frameOf("grid"), "top"))).toEqual({
      columns: ["24px", "minmax(0,1fr)", "24px"],
      rows: ["20px", "auto", "auto", "auto", "auto", "auto", "auto", "minmax(0,1fr)", "auto", "14px"],
      areas: [". . .", ". tape .", ". dir .", ". tabs .", ". quote .", ". notice .", ". output .", ". body .", ". status .", ". . ."],
    });
  });

  it.each([
    [
      "dither",
      "left",
      ["minmax(240px,300px)", "minmax(0,1fr)", "minmax(260px,330px)"],
      ["art art art", "tape tape tape", "tabs tabs tabs", "quote quote quote", "notice notice notice", "output output output", "dir body body", "status status status"],
    ],
    [
      "dither",
      "bottom",
      ["minmax(0,1fr)", "minmax(260px,330px)"],
      ["art art", "tape tape", "tabs tabs", "quote quote", "notice notice", "output output", "body body", "dir dir", "status status"],
    ],
    [
      "lines",
      "left",
      ["minmax(240px,300px)", "minmax(0,1fr)"],
      ["quote quote", "tabs tabs", "art art", "notice notice", "output output", "dir body", "tape tape", "status status"],
    ],
  ])("docks %s on the %s", (id, side, columns, areas) => {
    const moved = frameWithListAt(frameOf(id), side as "left" | "bottom")!;
    expect(splitTracks(moved.columns)).toEqual(columns);
    expect(moved.areas).toEqual(areas);
    expect(splitTracks(moved.rows)).toHaveLength(areas.length);
  });
});

describe("terminal frame attributes", () => {
  it("gives classic only its theme id", () => {
    expect(terminalFrameProps(theme("classic"), "right")).toEqual({ attributes: { "data-terminal-theme": "classic" }, style: {} });
  });

  it("uses the theme's own frame on its default side and writes every grid variable", () => {
    const props = terminalFrameProps(theme("dither"), null);
    expect(props.attributes).toEqual({ "data-terminal-theme": "dither", "data-dock": "right", "data-dock-axis": "column" });
    expect(props.style["--frame-columns"]).toBe("minmax(0,1fr) minmax(260px,330px)");
    expect(props.style["--frame-areas"]).toBe('"art art" "tape tape" "tabs tabs" "quote quote" "notice notice" "output output" "body dir" "status status"');
    expect(props.style["--calendar-areas"]).toBe('"ahead" "past"');
    expect(Object.keys(props.style).sort()).toEqual(
      ["frame", "pairs", "world", "calendar"].flatMap((g) => [`--${g}-areas`, `--${g}-columns`, `--${g}-rows`]).sort(),
    );
    expect(terminalFrameProps(theme("dither"), "right")).toEqual(props);
  });

  it("moves the list to the saved side", () => {
    const props = terminalFrameProps(theme("galaxy"), "bottom");
    expect(props.attributes).toMatchObject({ "data-dock": "bottom", "data-dock-axis": "row" });
    expect(props.style["--frame-areas"]).toBe('"tabs tabs" "quote quote" "notice notice" "output output" "body body" "dir dir" "tape tape" "status status"');
    expect(props.style["--frame-rows"]).toBe("auto auto auto auto minmax(0,1fr) auto auto auto");
  });
});

describe("theme store", () => {
  it("reads an unknown, missing or unreadable id as classic", () => {
    installMemoryStorage({ [THEME_KEY]: "neon" });
    expect(createThemeStore().get().id).toBe("classic");
    installMemoryStorage({ [THEME_KEY]: "silk" });
    expect(createThemeStore().get().id).toBe("silk");
    installBrokenStorage();
    expect(createThemeStore().get().id).toBe("classic");
  });

  it("stores and announces changes only", () => {
    const storage = installMemoryStorage();
    const store = createThemeStore();
    const heard = vi.fn();
    const stop = store.subscribe(heard);
    store.set("galaxy");
    store.set("galaxy");
    expect(storage.get(THEME_KEY)).toBe("galaxy");
    expect(heard).toHaveBeenCalledTimes(1);
    store.set("neon");
    expect(store.get().id).toBe("classic");
    expect(storage.get(THEME_KEY)).toBe("classic");
    stop();
    store.set("dither");
    expect(heard).toHaveBeenCalledTimes(2);
  });
});

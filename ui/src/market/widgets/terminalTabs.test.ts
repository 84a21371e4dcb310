import { describe, expect, it } from "vitest";
import { addTab, closeTab, cycleTab, readTabs, stripScrollTarget } from "./terminalTabs";

const ten = Array.from({ length: 10 }, (_, i) => `T${i}`);

describe("tab rules", () => {
  it.each([
    ["appends a new id", ["A"], "B", ["A", "B"]],
    ["keeps the list for an id already present", ["A", "B"], "A", ["A", "B"]],
    ["keeps the list for an empty id", ["A"], "", ["A"]],
    ["drops the oldest past the limit", ten, "N", [...ten.slice(1), "N"]],
  ])("addTab %s", (_, tabs, id, expected) => {
    expect(addTab(tabs, id)).toEqual(expected);
  });

  it("addTab passes over pinned tabs, and drops the oldest other tab when all are pinned", () => {
    expect(addTab(ten, "N", 10, (id) => id === "T0")).toEqual(["T0", ...ten.slice(2), "N"]);
    expect(addTab(["A", "B"], "C", 2, () => true)).toEqual(["B", "C"]);
    expect(addTab(["A", "B"], "C", 0)).toEqual(["C"]);
  });

  it.each([
    ["the active last tab hands over to the new last", ["A", "B", "C"], "C", "C", ["A", "B"], "B"],
    ["the active middle tab hands over to the one at its place", ["A", "B", "C"], "B", "B", ["A", "C"], "C"],
    ["another tab keeps the active one", ["A", "B", "C"], "A", "C", ["B", "C"], "C"],
    ["the only tab leaves nothing active", ["A"], "A", "A", [], ""],
    ["an absent id changes nothing", ["A"], "Z", "A", ["A"], "A"],
  ])("closeTab: %s", (_, tabs, id, active, rest, next) => {
    expect(closeTab(tabs, id, active)).toEqual({ tabs: rest, active: next });
  });

  it.each([
    ["B", 1, "C"],
    ["C", 1, "A"],
    ["A", -1, "C"],
    ["Z", 1, "B"],
    ["B", 5, "A"],
  ])("cycleTab from %s by %d gives %s", (current, step, expected) => {
    expect(cycleTab(["A", "B", "C"], current, step)).toBe(expected);
  });

  it("cycleTab of no tabs is empty", () => {
    expect(cycleTab([], "A", 1)).toBe("");
  });

  it.each([
    ["not JSON", "[", []],
    ["an object", '{"a":1}', []],
    ["empty, long, repeated and foreign items", JSON.stringify(["A", "", 3, "A", "x".repeat(201), "x".repeat(200), null, "B"]), ["A", "x".repeat(200), "B"]],
    ["twelve ids", JSON.stringify(Array.from({ length: 12 }, (_, i) => `P${i}`)), Array.from({ length: 10 }, (_, i) => `P${i + 2}`)],
  ])("readTabs of %s", (_, text, expected) => {
    expect(readTabs(text)).toEqual(expected);
  });
});

describe("tab strip scrolling", () => {
  // Five tabs of 100 px side by side in a 250 px strip.
  const spans = [0, 100, 200, 300, 400].map((left) => ({ left, right: left + 100 }));
  const target = (active: number, scrollLeft: number) => stripScrollTarget(spans, active, scrollLeft, 250, 500);

  it("leaves a visible tab alone", () => {
    expect(target(1, 0)).toBe(0);
  });

  it("scrolling left shows the tab with 24 px to spare", () => {
    expect(target(1, 200)).toBe(76);
    expect(target(0, 200)).toBe(0);
  });

  it("scrolling right stops at the first tab edge past the needed place, never past the tab's own edge", () => {
    // Tab 3 needs 400 + 24 − 250 = 174: the next edge at or beyond is 200 − 24 = 176.
    expect(target(3, 0)).toBe(176);
    // Tab 4 needs 274: the first edge at or beyond is 276, past the end of the scroll range (250).
    expect(target(4, 0)).toBe(250);
  });
});

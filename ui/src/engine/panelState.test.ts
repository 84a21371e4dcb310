import { expect, it } from "vitest";
import { readLayout } from "../shell/layout";
import { installMemoryStorage } from "../testing/memoryStorage";
import {
  clampPanelHeight,
  keyedPanelHeight,
  maxPanelHeight,
  panelFloatSize,
  panelHome,
  toggleMaximizePanel,
  togglePanel,
  usableHeight,
} from "./panelState";

const storedHeight = (height: unknown) => {
  installMemoryStorage({ "velmar.ui.v1": JSON.stringify({ formatVersion: 1, panel: { open: true, height } }) });
  return readLayout().panel.height;
};

it.each([
  [5000, 720, 1200, 590],
  [5000, 2000, 1200, 1200],
  [300, 720, 300, 300],
  [10, 720, 90, 90],
  ["tall", 720, 240, 240],
  [500, 219, 500, 90],
  [500, 130, 500, 90],
])("a stored height of %j loads as %j and shows in a window %d px high at %d", (stored, inner, loaded, shown) => {
  expect(storedHeight(stored)).toBe(loaded);
  expect(clampPanelHeight(loaded as number, usableHeight(inner as number))).toBe(shown);
});

it("a window below 220 px leaves the separator the range 90..90", () => {
  expect(maxPanelHeight(usableHeight(219))).toBe(90);
  expect(maxPanelHeight(usableHeight(221))).toBe(91);
});

it.each([
  [NaN, 240],
  [Infinity, 240],
  [300.4, 300],
  [300.5, 301],
])("clampPanelHeight(%d) is %d", (height, shown) => {
  expect(clampPanelHeight(height, 690)).toBe(shown);
});

it.each([
  ["ArrowUp", 300, 320],
  ["ArrowDown", 300, 280],
  ["Home", 300, 90],
  ["End", 300, 590],
  ["ArrowUp", 590, 590],
  ["ArrowDown", 90, 90],
  ["PageUp", 300, null],
])("%s from %d gives %j", (key, height, next) => {
  const usable = usableHeight(720);
  const raw = keyedPanelHeight(key, height, usable);
  expect(raw === null ? null : clampPanelHeight(raw, usable)).toBe(next);
});

it("toggling clears maximised; maximising opens", () => {
  const maximized = { open: true, height: 240, maximized: true, view: "engine" as const };
  expect(togglePanel(maximized)).toMatchObject({ open: false, maximized: false });
  expect(togglePanel(togglePanel(maximized))).toMatchObject({ open: true, maximized: false });
  expect(toggleMaximizePanel({ ...maximized, open: false, maximized: false })).toMatchObject({ open: true, maximized: true });
});

it("floats from the docked strip at a size within the window", () => {
  const docked = { x: 0, y: 480, width: 1100, height: 210 };
  expect(panelFloatSize(docked, { width: 1100, height: 720 })).toEqual({ width: 682, height: 260 });
  expect(panelFloatSize({ ...docked, width: 500 }, { width: 500, height: 350 })).toEqual({ width: 500, height: 245 });
  expect(panelHome({ x: 0, y: 30, width: 1100, height: 690 }, 240)).toEqual({ x: 0, y: 480, width: 1100, height: 240 });
});

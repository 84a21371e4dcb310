import { expect, it } from "vitest";
import { contextMenuPosition } from "./contextMenuPosition";

it.each([
  [[1090, 710], { x: 906, y: 636 }],
  [[100, 200], { x: 100, y: 200 }],
  [[50, 50, 150, 60], { x: 0, y: 0 }],
])("a right click at %j opens the menu at %j", ([x, y, width = 1100, height = 720], expected) => {
  expect(contextMenuPosition(x, y, { width, height })).toEqual(expected);
});

import { describe, expect, it } from "vitest";
import { dockedPropertiesWidth } from "./propertiesWidth";

describe("the docked Properties panel", () => {
  it.each([
    [1100, 264],
    [761, 264],
    [760, 264],
    [600, 216],
    [500, 180],
    [320, 180],
  ])("in a window %d px wide is %d px wide", (window, width) => {
    expect(dockedPropertiesWidth(window)).toBe(width);
  });
});

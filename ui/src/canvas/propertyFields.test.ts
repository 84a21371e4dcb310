import { describe, expect, it } from "vitest";
import { APPEARANCE_KEY, SIZE_RANGES, updateAppearance } from "./appearance";
import { setNodeParam } from "./graphMapping";
import { numberParamInput, sizeInput, sizeLeave, sizeTooltip, tagCount } from "./propertyFields";
import { documentOf, graphNode } from "./testCatalog";

const period = { min: 1, max: 100000, step: 1 };
const share = { min: 0, max: 1, step: 0.1 };

describe("number parameters", () => {
  it.each([
    ["14.5 on a step-1 field", period, "14.5", null],
    ["5 on a step-1 field", period, "5", 5],
    ["0 below the minimum", period, "0", null],
    ["0.3 on a 0.1 grid", share, "0.3", 0.3],
    ["0.35 off the 0.1 grid", share, "0.35", null],
    ["a cleared field", share, "", null],
    ["blanks", share, "  ", null],
    ["not a number", share, "abc", null],
  ])("%s", (_, param, text, value) => {
    expect(numberParamInput(text, param)).toEqual({ invalid: value === null, value });
  });
});

describe("appearance sizes", () => {
  const width = SIZE_RANGES.width;

  it("while typing: an in-range number is reported rounded, anything else is only marked", () => {
    expect(sizeInput("600", width)).toEqual({ invalid: true, value: null });
    expect(sizeInput("", width)).toEqual({ invalid: true, value: null });
    expect(sizeInput("130.6", width)).toEqual({ invalid: false, value: 131 });
  });

  it("on leaving: a number is rounded and clamped into the range, blank text shows the current value again", () => {
    expect(sizeLeave("600", width, 240)).toEqual({ text: "520", value: 520 });
    expect(sizeLeave("-4.6", SIZE_RANGES.radius, 12)).toEqual({ text: "0", value: 0 });
    expect(sizeLeave("", width, 240)).toEqual({ text: "240", value: null });
    expect(sizeLeave("wide", width, 240)).toEqual({ text: "240", value: null });
  });

  it("width 600 left in the field stores 520 and nothing else", () => {
    const graph = documentOf([graphNode("n", "official.rsi@1", 0, 0, { period: 14 })]);
    const left = sizeLeave("600", width, 240);
    const stored = setNodeParam(graph, "n", APPEARANCE_KEY, updateAppearance(graph.nodes[0].params[APPEARANCE_KEY], "width", left.value));
    expect(stored.nodes[0].params).toEqual({ period: 14, __appearance: { width: 520 } });
  });

  it("texts around the fields", () => {
    expect(sizeTooltip(SIZE_RANGES.height)).toBe("60–260 px");
    expect(tagCount("Momentum")).toBe("8 / 24 characters");
  });
});

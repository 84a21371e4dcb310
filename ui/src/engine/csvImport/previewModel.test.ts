import { describe, expect, it } from "vitest";
import { changeText, closeChange, closeText } from "./previewModel";

describe("dataset preview texts", () => {
  it.each([
    [[100, 104, 112.5], "+12.50%"],
    [[100, 90, 100], "0.00%"],
    [[200, 190], "-5.00%"],
    [[], "0.00%"],
  ])("closes %j change by %j", (closes, text) => expect(changeText(closeChange(closes))).toBe(text));

  it.each([
    [43210.123, "43,210.12"],
    [1.234567, "1.2346"],
    [0.000123456789, "0.00012346"],
  ])("close %j reads %j", (close, text) => expect(closeText(close)).toBe(text));
});

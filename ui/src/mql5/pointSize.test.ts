import { expect, it } from "vitest";
import { isPointTextValid, pointFromText } from "./pointSize";

it.each([
  ["0,01", 0.01, true],
  [" 0.00001 ", 0.00001, true],
  ["1000", 1000, true],
  ["1e-5", 0.00001, true],
  ["1001", null, false],
  ["-1", null, false],
  ["0", null, false],
  ["abc", null, false],
  ["0,0,1", null, false],
  ["Infinity", null, false],
  ["", null, true],
  ["   ", null, true],
])("%j sends %j (valid: %s)", (text, point, valid) => {
  expect(pointFromText(text)).toBe(point);
  expect(isPointTextValid(text)).toBe(valid);
});

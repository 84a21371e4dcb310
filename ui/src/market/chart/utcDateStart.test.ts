import { expect, it } from "vitest";
import { utcDateStart } from "./utcDateStart";

it.each([
  ["2024-03-01", 1_709_251_200_000],
  ["1970-01-01", 0],
  ["2024-3-1", NaN],
  ["", NaN],
  ["2024-03-01T12:00", NaN],
])("utcDateStart(%j) is %d", (day, ms) => {
  expect(utcDateStart(day)).toBe(ms);
});

import { describe, expect, it } from "vitest";
import { seriesOf } from "./testing/worldFixtures";
import { matchesWorldQuery, normalizeWorldText, prepareWorldQuery, worldSeriesWords } from "./worldSearch";

describe("preparing a World data query", () => {
  it.each([
    ["Precio de los huevos", "eggs"],
    ["de", ""],
    ["EEUU inflación", "united states inflation"],
    ["  Estados   Unidos ", "united states"],
    ["panceta", "bacon"],
    ["pan", "bread"],
    ["pan-dulce", "bread-dulce"],
    ["banana", "bananas"],
    ["zona euro", "euro area"],
    ["Inflación", "inflation"],
    ["INFL", "infl"],
  ])("%s prepares to %j", (query, prepared) => {
    expect(prepareWorldQuery(query)).toBe(prepared);
  });

  it("drops combining accents and folds white space", () => {
    expect(normalizeWorldText(" Año\tCAFÉ\n\nmañana ")).toBe("ano cafe manana");
  });
});

describe("matching a series", () => {
  const yield10 = seriesOf("t10", [1], { title: "US Treasury yield, 10 years", region: "United States", topic: "Rates", unit: "Percent a year, par yield" });
  const cpi = seriesOf("cpi", [1], { title: "Consumer prices (all items)", region: "United States", topic: "Inflation", unit: "Index" });
  const eggs = seriesOf("eggs", [1], { title: "Eggs, grade A, large", region: "United States", topic: "Food", unit: "US dollars per dozen" });

  it("splits the series' texts at spaces, commas and parentheses", () => {
    expect(worldSeriesWords(cpi)).toEqual(["consumer", "prices", "all", "items", "united", "states", "inflation", "index"]);
  });

  it.each([
    ["EEUU inflación", [cpi]],
    ["infl", [cpi]],
    ["Precio de los huevos", [eggs]],
    ["treasury 10", [yield10]],
    ["bonos", [yield10]],
    ["percent year", [yield10]],
    ["ear", []],
    ["de", [yield10, cpi, eggs]],
    ["", [yield10, cpi, eggs]],
    ["estados unidos", [yield10, cpi, eggs]],
    ["united kingdom", []],
  ])("%j finds %#", (query, found) => {
    expect([yield10, cpi, eggs].filter((s) => matchesWorldQuery(s, query))).toEqual(found);
  });
});

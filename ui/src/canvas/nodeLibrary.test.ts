import { describe, expect, it } from "vitest";
import { librarySections } from "./nodeLibrary";
import { testCatalog } from "./testCatalog";

/** The sections as "Category: [group:] label, label". */
const outline = (search: string) =>
  librarySections(testCatalog, search).map(
    ({ category, blocks }) => `${category.label}: ${blocks.map((b) => `${b.group === null ? "" : `${b.group}: `}${b.entries.map((e) => e.label).join(", ")}`).join(" | ")}`,
  );

describe("node library", () => {
  it("groups offered kinds by category, ungrouped first, then the catalog's groups and the others, each by label", () => {
    expect(outline("")).toEqual([
      "Data and prototypes: Candles, Price Series, Prototype, World data series",
      "Operations: Add",
      "Indicators: Moving averages: Exponential Moving Average, Kaufman Adaptive, Simple Moving Average | Momentum and oscillators: RSI | Volatility: Average True Range",
      "Conditions: Compare",
      "Backtest: Long entry",
    ]);
  });

  it("finds a text in the label or the description, in any case", () => {
    expect(outline("average")).toEqual([
      "Indicators: Moving averages: Exponential Moving Average, Kaufman Adaptive, Simple Moving Average | Volatility: Average True Range",
    ]);
    expect(outline("CANDLES")).toEqual(["Data and prototypes: Candles", "Indicators: Volatility: Average True Range"]);
    expect(librarySections(testCatalog, "nothing like this")).toEqual([]);
  });
});

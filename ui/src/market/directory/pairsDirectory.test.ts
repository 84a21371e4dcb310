import { describe, expect, it } from "vitest";
import { pairsFixture, tickerFixture } from "../testing/marketFixtures";
import { breadthOf, directoryRows, enterSymbol, groupLabel, groupsOf, normalizePairInput } from "./pairsDirectory";

describe("typed pairs", () => {
  it.each([
    ["btc/usdt", "BTCUSDT"],
    ["BTC-USDT", "BTCUSDT"],
    ["  avax usdt ", "AVAXUSDT"],
    ["btc", null],
    ["a".repeat(21), null],
    ["ñandu", null],
  ])("%s reads as %s", (text, symbol) => {
    expect(normalizePairInput(text)).toBe(symbol);
  });
});

describe("directory rows", () => {
  const symbols = (search: string, group = "All", sort: Parameters<typeof directoryRows>[3] = null, tickers = {}) => {
    const rows = directoryRows(pairsFixture, search, group, sort, tickers);
    return { symbols: rows.rows.map((p) => p.symbol), open: rows.open };
  };

  it("finds gold by its name and its Spanish word", () => {
    expect(symbols("gold").symbols).toContain("PAXGUSDT");
    expect(symbols("oro").symbols).toEqual(["PAXGUSDT"]);
  });

  it("offers to open a typed pair that is not listed, and Enter opens it", () => {
    const rows = directoryRows(pairsFixture, "avax usdt", "All", null, {});
    expect(rows).toEqual({ rows: [], open: "AVAXUSDT" });
    expect(enterSymbol(rows, "avax usdt")).toBe("AVAXUSDT");
    expect(symbols("btcusdt").open).toBeNull();
  });

  it("filters by group before searching", () => {
    expect(symbols("btc", "Gold and currencies")).toEqual({ symbols: [], open: null });
    expect(symbols("", "Gold and currencies").symbols).toEqual(["PAXGUSDT", "USDTTRY"]);
  });

  it("sorts on the tickers, pairs without one last", () => {
    const tickers = {
      BTCUSDT: tickerFixture("BTCUSDT", { changePct: 1 }),
      ETHUSDT: tickerFixture("ETHUSDT", { changePct: 3 }),
      USDTTRY: tickerFixture("USDTTRY", { changePct: -2 }),
    };
    expect(symbols("", "All", { key: "change", direction: "desc" }, tickers).symbols).toEqual(["ETHUSDT", "BTCUSDT", "USDTTRY", "PAXGUSDT"]);
    expect(symbols("", "All", { key: "change", direction: "asc" }, tickers).symbols).toEqual(["USDTTRY", "BTCUSDT", "ETHUSDT", "PAXGUSDT"]);
  });

  it("lists the groups once each, in catalog order", () => {
    expect(groupsOf(pairsFixture)).toEqual(["All", "Crypto", "Gold and currencies"]);
    expect(groupLabel("Gold and currencies")).toBe("Gold and FX");
  });
});

describe("breadth", () => {
  it("counts 6 up and 4 down of 10 pairs with tickers", () => {
    const pairs = Array.from({ length: 12 }, (_, i) => ({ ...pairsFixture[0], symbol: `PAIR${i}USDT` }));
    const tickers = Object.fromEntries(
      pairs.slice(0, 10).map((p, i) => [p.symbol, tickerFixture(p.symbol, { changePct: i < 6 ? 1 : i === 6 ? 0 : -1 })]),
    );
    expect(breadthOf(pairs, tickers)).toEqual({ up: 6, down: 4, upPct: 60 });
    expect(breadthOf(pairs, {})).toBeNull();
  });
});

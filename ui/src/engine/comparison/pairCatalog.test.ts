import { describe, expect, it } from "vitest";
import type { DatasetManifest } from "../../api/engineCommands";
import { marketOptions, normalizeSearch, pairTag, PairCatalog, sinceText } from "./pairCatalog";

const dataset = (id: string, symbol: string, fileName: string) =>
  ({ id, fileName, spec: { symbol, intervalSeconds: 3600 } }) as DatasetManifest;

const symbolsFor = (query: string, datasets: DatasetManifest[] = []) =>
  marketOptions(query, datasets).map((o) => (o.kind === "pair" ? o.pair.symbol : `data:${o.dataset.id}`));

describe("market search", () => {
  it.each([
    ["gold", ["PAXGUSDT"]],
    ["peso", ["USDTARS", "USDTMXN"]],
    ["oro", ["PAXGUSDT"]],
    ["peso mex", ["USDTMXN"]],
    ["  Peso   MÉX ", ["USDTMXN"]],
    ["turquía", ["USDTTRY"]],
    ["eth", ["ETHUSDT", "ETHBTC"]],
    ["xyz", []],
  ])("%j lists %j", (query, symbols) => expect(symbolsFor(query)).toEqual(symbols));

  it("finds BTC in symbols and in the user's datasets by symbol or file name", () => {
    const mine = [dataset("a", "BTCEUR", "mine.csv"), dataset("b", "GOLD", "btc-export.csv"), dataset("c", "ETH", "e.csv")];
    expect(symbolsFor("BTC", mine)).toEqual(["BTCUSDT", "ETHBTC", "data:a", "data:b"]);
  });

  it("lists everything for an empty query, with a heading before each group", () => {
    const options = marketOptions("", [dataset("a", "X", "x.csv")]);
    expect(options).toHaveLength(PairCatalog.length + 1);
    expect(options.filter((o) => o.heading).map((o) => [o.heading, o.key])).toEqual([
      ["Crypto", "pair:BTCUSDT"],
      ["Gold and currencies", "pair:PAXGUSDT"],
      ["Your data", "dataset:a"],
    ]);
  });

  it("normalises accents, case and blanks", () => {
    expect(normalizeSearch("  Dólar\tCRIPTO  ")).toBe("dolar cripto");
  });

  it("names months and tags listed pairs outside crypto", () => {
    expect(sinceText("2020-08")).toBe("Aug 2020");
    expect(pairTag("PAXGUSDT")).toEqual({ text: "Gold token", title: "Gold token, one ounce of gold" });
    expect(pairTag("BTCUSDT")).toBeNull();
    expect(pairTag("AVAXUSDT")).toBeNull();
  });
});

import { createElement, Fragment } from "react";
import { renderToStaticMarkup } from "react-dom/server";
import { describe, expect, it } from "vitest";
import { chartFixture, tickerFixture } from "../testing/marketFixtures";
import { pairStatBlocks, type StatBlock } from "./pairStatBlocks";
import { moveBarWidth } from "./MoveBar";
import { signedPctShort } from "./statText";

const html = (block: StatBlock | undefined) => renderToStaticMarkup(createElement(Fragment, null, block?.body));
const text = (block: StatBlock | undefined) => html(block).replace(/<[^>]+>/g, " ").replace(/\s+/g, " ").trim();
const byId = (blocks: StatBlock[], id: string) => blocks.find((b) => b.id === id);

describe("pair statistics blocks", () => {
  it("lists the blocks in board order, two of them for the board only", () => {
    const blocks = pairStatBlocks(chartFixture(), tickerFixture(), "1h");
    expect(blocks.map((b) => [b.id, b.title, b.blocksOnly])).toEqual([
      ["returns", "Returns", false],
      ["balance", "Up and down", true],
      ["distribution", "Distribution", true],
      ["risk", "Risk", false],
      ["range", "Range", false],
      ["candles", "Candles", false],
      ["volume", "Volume", false],
      ["averages", "Averages", false],
      ["last", "Last candle", false],
    ]);
    expect(byId(blocks, "range")?.label).toBe("Range statistics");
  });

  it.each([
    ["no chart", null],
    ["a chart without statistics", { ...chartFixture(), stats: undefined as never }],
    ["a chart without a summary", { ...chartFixture(), summary: undefined as never }],
  ])("gives nothing for %s", (_, chart) => {
    expect(pairStatBlocks(chart, null, "1d")).toEqual([]);
  });

  it("scales the return bars by the largest window, and the interval's span row by its own change when larger", () => {
    const chart = chartFixture({ summary: { ...chartFixture().summary, changePct: -6.06 } });
    const body = html(byId(pairStatBlocks(chart, null, "1d"), "returns"));
    const widths = [...body.matchAll(/width:([\d.]+)%/g)].map((m) => Number(m[1]));
    // 3.03 is half of 6.06: the windows' own scale is 3.03, the span row's 6.06.
    expect(widths).toHaveLength(3);
    expect(widths[0]).toBe(50);
    expect(widths[1]).toBeCloseTo((1.5 / 3.03) * 50, 9);
    expect(widths[2]).toBe(50);
    expect(text(byId(pairStatBlocks(chart, null, "1d"), "returns"))).toContain("1 year −6.06%");
    expect(body).not.toContain("168 candles —<");
  });

  it("counts up and down candles, adding Unchanged only when there is one", () => {
    const two = pairStatBlocks(chartFixture(), null, "1h");
    expect(byId(two, "balance")?.aside).toBe("3 closed candles");
    expect(text(byId(two, "balance"))).toContain("Up 2 · 66.7% 66.7% of volume Down 1 · 33.3% 33.3% of volume");
    expect(text(byId(two, "balance"))).not.toContain("Unchanged");

    const balance = { up: 2, down: 1, flat: 1, upVolume: 2004, downVolume: 1002, flatVolume: 0 };
    const three = byId(pairStatBlocks(chartFixture({}, { balance }), null, "1h"), "balance");
    expect(text(three)).toContain("Unchanged 1 · 25.0% 0.0% of volume");
    expect(html(three)).toContain("<title>Volume, USDT, Up: 66.7%</title>");
    expect(html(three)).toContain('aria-label="Closed candles and USDT volume, up and down"');
  });

  it("says so when no candle has closed", () => {
    const chart = chartFixture({}, { balance: { up: 0, down: 0, flat: 0, upVolume: 0, downVolume: 0, flatVolume: 0 }, distribution: [] });
    const blocks = pairStatBlocks(chart, null, "1h");
    expect(text(byId(blocks, "balance"))).toBe("No closed candles yet.");
    expect(text(byId(blocks, "distribution"))).toBe("No closed candles yet.");
    expect(byId(blocks, "distribution")?.aside).toBe("— bins, close vs open");
  });

  it("places 0% on the distribution axis where the range crosses zero", () => {
    const crossing = byId(pairStatBlocks(chartFixture(), null, "1h"), "distribution");
    expect(crossing?.aside).toBe("1% bins, close vs open");
    expect(html(crossing)).toContain('aria-label="Closed candles by their move, from −3% to +2%"');
    expect(html(crossing)).toContain('<span class="mini-columns-middle" style="left:60%">0%</span>');
    expect(html(crossing)).toContain('title="−3% to −2%: 1 candle"');
    expect(html(crossing)).toContain('title="−2% to −1%: 0 candles"');

    const above = [{ fromPct: 0.5, toPct: 1.25, count: 2 }, { fromPct: 1.25, toPct: 2, count: 1 }];
    const only = html(byId(pairStatBlocks(chartFixture({}, { distribution: above }), null, "1h"), "distribution"));
    expect(only).not.toContain("mini-columns-middle");
    expect(only).toContain(">+0.5%<");
    expect(only).toContain(">+2%<");
  });

  it("reads the streak, the volume ratio and the trades", () => {
    const down = pairStatBlocks(chartFixture({}, { streak: -3, lastVolumeRatio: 0.5 }), null, "1h");
    expect(html(byId(down, "candles"))).toContain('<dt>Streak</dt><dd class="is-down">3 down</dd>');
    expect(html(byId(down, "volume"))).toContain('<dt>Last closed vs mean</dt><dd class="is-down">0.50×</dd>');
    expect(html(byId(down, "volume"))).toContain("<dt>Trades 24h</dt><dd>—</dd>");
    expect(html(byId(pairStatBlocks(chartFixture(), tickerFixture(), "1h"), "volume"))).toContain("<dt>Trades 24h</dt><dd>4,321</dd>");
  });

  it("says when there are too few candles for an average, and names the open last candle", () => {
    const blocks = pairStatBlocks(chartFixture({ lastOpen: true }, { averages: [] }), null, "1h");
    expect(text(byId(blocks, "averages"))).toBe("This chart has fewer than 20 candles.");
    expect(byId(blocks, "last")?.title).toBe("Last candle, open");
    expect(text(byId(blocks, "last"))).toContain("Opened 2024-01-01 03:00");
    expect(pairStatBlocks(chartFixture({ candles: [] }), null, "1h").some((b) => b.id === "last")).toBe(false);
  });

  it("marks the range position", () => {
    const range = html(byId(pairStatBlocks(chartFixture(), null, "1h"), "range"));
    expect(range).toContain('aria-label="Last price at 80% of the range"');
    expect(range).toContain('style="left:80%"');
  });
});

describe("statistics texts", () => {
  it.each([
    [1.5, "+1.5%"],
    [-0.254, "−0.25%"],
    [0, "0%"],
    [1234.5, "+1,234.5%"],
    [null, "—"],
  ])("signedPctShort(%s) is %s", (v, expected) => {
    expect(signedPctShort(v)).toBe(expected);
  });

  it.each([
    [5, 10, 25],
    [-30, 10, 50],
    [null, 10, 0],
    [5, 0, 0],
  ])("a move of %s on scale %s is %s%% wide", (change, scale, width) => {
    expect(moveBarWidth(change, scale)).toBe(width);
  });
});

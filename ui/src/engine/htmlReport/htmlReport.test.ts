import { describe, expect, it } from "vitest";
import type { BacktestRun, EventContext } from "../runReport";
import { ablationRun, backtestRun } from "../testdata/reportFixtures";
import { escapeHtml, HtmlReportBuilder, reportChartIndexes } from "./htmlReport";
import { kindDisplayName, reportFileName } from "./reportNames";

const EXPORTED = Date.UTC(2024, 5, 1, 12, 34);
const build = (run: BacktestRun, includeOutOfSample = false, blindness?: string) =>
  HtmlReportBuilder(run, { includeOutOfSample, blindness, generatedAt: EXPORTED });

/** The text between a section's heading and the next one. */
function sectionOf(html: string, heading: string): string {
  const start = html.indexOf(`<h2>${heading}</h2>`);
  if (start < 0) return "";
  const end = html.indexOf("<h2>", start + 4);
  return html.slice(start, end < 0 ? undefined : end);
}

const tagsOf = (html: string) => html.match(/<\/?[a-z][a-z0-9]*/g) ?? [];

function coveredWith(run: BacktestRun, events: number): BacktestRun {
  const start = run.timestamps![0];
  const list = Array.from({ length: events }, (_, i) => ({ time: start + (i + 1) * 3_600_000, kind: "cpi", label: "US CPI" }));
  const ctx: EventContext = {
    ...run.eventContext!,
    status: "covered",
    events,
    kinds: [{ kind: "cpi", label: "US CPI release", count: events }],
    exposed: { trades: 0, netPnl: 0, otherTrades: 0, otherNetPnl: 0 },
    list,
    tradesAtEvents: [0],
    tradeEvents: [[0]],
    coveredFrom: 0,
    coveredTo: start * 2,
    source: "Public data snapshot",
    generatedAt: start,
    snapshotSha256: "cd".repeat(32),
  };
  return { ...run, eventContext: ctx };
}

describe("file names", () => {
  it("name the market, the days and the run, with ' ablation' for an ablation", () => {
    const run = backtestRun();
    const prefix = run.runId.slice(0, 8);
    expect(reportFileName(run)).toBe(`VELMAR SYNUSDT 1h 2024-03-01 to 2024-05-10 ${prefix}`);
    const ablation = ablationRun();
    expect(reportFileName(ablation)).toBe(`VELMAR SYNUSDT 1h 2024-03-01 to 2024-06-08 ablation ${ablation.runId.slice(0, 8)}`);
  });

  it("leave the days out without candles, with single spaces", () => {
    const run = { ...backtestRun(), timestamps: [] };
    run.dataset!.spec.symbol = "  SYN  USDT ";
    expect(reportFileName(run)).toBe(`VELMAR SYN USDT 1h ${run.runId.slice(0, 8)}`);
  });
});

describe("kind display names", () => {
  it.each<[string, string]>([
    ["official.rsi@1", "RSI"],
    ["strategy.long_entry@1", "Long entry"],
    ["official.compare_level@1", "Compare level"],
    ["official.and@1", "AND"],
    ["math.not@2", "NOT"],
    ["official.sma_cross@1", "SMA cross"],
    ["Custom.thing@1", "Custom.thing"],
  ])("%s reads %s", (kind, name) => {
    expect(kindDisplayName(kind)).toBe(name);
  });
});

describe("escaping", () => {
  it("escapes &, <, >, the double quote and the apostrophe", () => {
    expect(escapeHtml(`a<b>&"c"'d'`)).toBe("a&lt;b&gt;&amp;&quot;c&quot;&#39;d&#39;");
  });

  it("keeps the user's texts of the core's run as text, never as markup", () => {
    const run = ablationRun();
    run.dataset!.spec.symbol = `SYN<script>alert("x")</script>`;
    run.signalsFile = undefined;
    const html = build(run);
    const plain = build({ ...ablationRun(), signalsFile: undefined });
    expect(tagsOf(html)).toEqual(tagsOf(plain));
    expect(html).not.toContain("<script");
    expect(html).toContain("SYN&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt;");
    expect(html).toContain("RSI &lt; 45 &amp; &quot;dip&quot;");
    expect(html).toContain("Rising &lt;2&gt; &#39;bars&#39;");
    expect(html).toContain("synthetic &lt;1h&gt; &amp; &#39;waves&#39;.csv");
    expect(html).toContain("Synthetic candles &lt;two waves&gt; &amp; a &quot;slow&quot; rise");
  });

  it("escapes the texts of a signals file", () => {
    const run = backtestRun();
    run.graphSnapshot = undefined;
    run.signalsFile = { fileName: "<x>.csv", rows: 3, logic: "A & B", rules: [{ name: `buy "now"`, side: "entry" }, { name: "out", side: "exit" }], note: "n'", sha256: "ef".repeat(32) };
    const strategy = sectionOf(build(run), "Strategy");
    expect(strategy).toContain("A signals file: &lt;x&gt;.csv, 3 rows. A &amp; B");
    expect(strategy).toContain("<td>buy &quot;now&quot;</td><td>Entry, every one must be 1</td>");
    expect(strategy).toContain("<td>out</td><td>Exit, any one at 1</td>");
    expect(strategy).toContain(`n&#39; File SHA-256 <span class="hash">${"ef".repeat(32)}</span>.`);
  });
});

describe("the page", () => {
  it("is one self-contained HTML5 document without scripts or outside files", () => {
    const html = build(backtestRun());
    expect(html.startsWith("<!DOCTYPE html>\n<html lang=\"en\">")).toBe(true);
    expect(html).toContain('<meta charset="utf-8">');
    expect(html).toContain("<title>SYNUSDT 1h backtest \u00b7 VELMAR</title>");
    expect(html).not.toMatch(/<script|<link|src=|href=|url\(/);
    expect(html.trimEnd().endsWith("</html>")).toBe(true);
  });

  it("has its sections in order, each under an h2", () => {
    const html = build(ablationRun());
    const headings = [...html.matchAll(/<h2>([^<]*)<\/h2>/g)].map((m) => m[1]);
    expect(headings).toEqual([
      "Figures",
      "Equity",
      "What each part contributes",
      "Around announced events",
      "Strategy",
      "Trades",
      "Assumptions",
      "Provenance",
    ]);
  });

  it("heads the page with the market, its days, the in-sample mark and the export time", () => {
    const html = build(backtestRun());
    expect(html).toContain("<h1>SYNUSDT <span>1h</span></h1>");
    expect(html).toContain('<div class="line">1 Mar 2024 \u2192 10 May 2024 \u00b7 in-sample \u00b7 Backtest report</div>');
    expect(html).toContain("Exported 2024-06-01 12:34 UTC");
    expect(build({ ...backtestRun(), timestamps: [], equity: [] })).toContain('<div class="line">in-sample \u00b7 Backtest report</div>');
  });

  it("describes the graph node by node, with parameters and inputs", () => {
    const strategy = sectionOf(build(ablationRun()), "Strategy");
    expect(strategy).toContain("<td>RSI</td><td>period 14</td><td>series \u2190 Price series</td>");
    expect(strategy).toContain("<td>Long entry</td><td>stop loss pct 2</td><td>signal \u2190 AND</td>");
    expect(strategy).toContain("<td>Compare level</td><td>level 45, operator lt</td><td>series \u2190 RSI</td>");
  });

  it("names the strategy's environment in the header and the provenance when it is given", () => {
    const html = HtmlReportBuilder(backtestRun(), { includeOutOfSample: false, generatedAt: EXPORTED, strategyName: "RSI <swing>" });
    expect(html).toContain('<div class="line">Strategy RSI &lt;swing&gt;</div>');
    expect(sectionOf(html, "Provenance")).toContain("<tr><th>Strategy</th><td>RSI &lt;swing&gt;</td></tr>");
    expect(build(backtestRun())).not.toContain("<th>Strategy</th>");
  });

  it("lists the assumptions with the settings as stored", () => {
    const assumptions = sectionOf(build(backtestRun()), "Assumptions");
    expect(assumptions).toContain("<li>Long only, one position at a time, 10,000.00 USDT initial capital.</li>");
    expect(assumptions).toContain("<li>Fee 0.1% and slippage 0.05% on every fill.</li>");
  });
});

describe("the held-out part", () => {
  it("exports only a notice while it is not revealed, and the verdict keeps the in-sample stamp", () => {
    const run = backtestRun();
    run.verdict = { ...run.verdict!, stamp: "beat", heldOutStamp: "lagged_both" };
    const html = build(run, false);
    expect(sectionOf(html, "Out-of-sample")).toContain("were held out and not revealed when this report was exported.");
    expect(sectionOf(html, "Out-of-sample")).toContain("(last 30%)");
    expect(html).not.toContain("In-sample against out-of-sample");
    expect(html).toMatch(/<strong>Beat buy and hold by /);
  });

  it("shows both parts once revealed, with the blindness text and the held-out stamp", () => {
    const run = backtestRun();
    run.verdict = { ...run.verdict!, stamp: "beat", heldOutStamp: "lagged_both" };
    const html = build(run, true, "Blind: no other run was revealed on these candles.");
    const part = sectionOf(html, "In-sample against out-of-sample");
    expect(part).toContain("<th>Out-of-sample (last 30%)</th>");
    expect(part).toContain("The figures above cover only the in-sample candles. Blind: no other run was revealed on these candles.");
    expect(html).toContain("<strong>Lagged buy and hold, also on unseen candles</strong>");
    expect(html).toContain('class="verdict bad"');
  });
});

describe("trades", () => {
  it("lists the first 500 and names the cut", () => {
    const run = ablationRun();
    const one = run.trades![0];
    run.trades = Array.from({ length: 501 }, () => ({ ...one }));
    const trades = sectionOf(build(run), "Trades");
    expect(trades.match(/<tr><td>\d+/g)).toHaveLength(500);
    expect(trades).toContain("<tr><td>500</td>");
    expect(trades).toContain('<p class="note">First 500 of 501 trades.</p>');
  });

  it("rounds prices as the trades table does", () => {
    const run = backtestRun();
    run.trades = [{ ...run.trades![0], entryPrice: 46.21082133, exitPrice: 1234.5 }];
    expect(sectionOf(build(run), "Trades")).toContain("<td>46.2108</td><td>1,234.50</td>");
  });

  it("lists every trade of the core's run without a note", () => {
    const run = backtestRun();
    const trades = sectionOf(build(run), "Trades");
    expect(trades.match(/<tr><td>\d+/g)).toHaveLength(run.trades!.length);
    expect(trades).not.toContain("First 500");
  });
});

describe("announced events on the chart", () => {
  const windows = (html: string) => (html.match(/<rect [^>]*fill="#d9a441"/g) ?? []).length;
  const lines = (html: string) => (html.match(/<line [^>]*stroke="#d9a441"/g) ?? []).length;

  it("draws a window and a line per event up to 300 events", () => {
    const html = build(coveredWith(backtestRun(), 300));
    expect([windows(html), lines(html)]).toEqual([300, 300]);
    expect(html).toContain("Announced events and their window");
    expect(sectionOf(html, "Trades")).toContain("<small>Open at US CPI 2024-03-01 01:00 UTC</small>");
  });

  it("draws their lines but no windows above 300 events", () => {
    const html = build(coveredWith(backtestRun(), 320));
    expect([windows(html), lines(html)]).toEqual([0, 320]);
  });

  it("draws none for the core's run without a calendar", () => {
    const html = build(backtestRun());
    expect([windows(html), lines(html)]).toEqual([0, 0]);
    expect(html).not.toContain("Announced events and their window");
  });
});

describe("the equity chart", () => {
  it("takes every d-th point and always the last", () => {
    expect(reportChartIndexes(5)).toEqual([0, 1, 2, 3, 4]);
    const many = reportChartIndexes(1801);
    expect(many.slice(0, 3)).toEqual([0, 3, 6]);
    expect(many.at(-1)).toBe(1800);
  });

  it("has round values on its grid and dates under it", () => {
    const run = backtestRun();
    const chart = sectionOf(build(run), "Equity");
    const ticks = [...chart.matchAll(/<span class="tick" style="top:[\d.]+%">([^<]*)<\/span>/g)].map((m) => m[1]);
    expect(ticks.length).toBeGreaterThanOrEqual(2);
    expect(ticks.every((t) => /^[\d,]+(\.\d\d?)?$/.test(t))).toBe(true);
    const dates = [...chart.matchAll(/<span style="left:([\d.]+)%">(\d{4}-\d\d-\d\d)<\/span>/g)];
    expect(dates.length).toBeGreaterThanOrEqual(2);
    expect(dates[0][2]).toBe("2024-03-01");
    expect(dates.at(-1)![2]).toBe("2024-05-10");
    expect(Number(dates[0][1])).toBeCloseTo((8 / 900) * 100, 1);
  });

  it("is left out below two equity values", () => {
    expect(build({ ...backtestRun(), equity: [10_000] })).not.toContain("<h2>Equity</h2>");
  });
});

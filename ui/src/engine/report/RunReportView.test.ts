import { createElement } from "react";
import { renderToStaticMarkup } from "react-dom/server";
import { beforeEach, describe, expect, it } from "vitest";
import { installMemoryStorage } from "../../testing/memoryStorage";
import { EquityChart, type EquityChartProps } from "../chart/EquityChart";
import type { BacktestRun } from "../runReport";
import { saveReveal } from "../results/outOfSample";
import { ablationRun, backtestRun } from "../testdata/reportFixtures";
import { RunReportView } from "./RunReportView";

beforeEach(() => {
  installMemoryStorage();
});

const render = (run: BacktestRun) => renderToStaticMarkup(createElement(RunReportView, { report: run }));
const labels = (html: string) => [...html.matchAll(/<section[^>]* aria-label="([^"]+)"/g)].map((m) => m[1]);

describe("the run report view", () => {
  it("places the cards and figures of a held-out backtest in order", () => {
    expect(labels(render(backtestRun()))).toEqual([
      "Verdict",
      "Out-of-sample",
      "Around announced events",
      "Key figures",
      "Equity",
      "Monthly returns",
      "Trade outcomes",
      "All statistics",
      "Trades",
    ]);
  });

  it("shows the ablation card of an ablation run, right after the verdict", () => {
    expect(labels(render(ablationRun())).slice(0, 3)).toEqual(["Verdict", "Ablation", "Around announced events"]);
  });

  it("shows verdict, figures, chart and trades without an analysis, but no heatmap or statistics", () => {
    const run = backtestRun();
    run.analysis = undefined;
    const html = render(run);
    expect(labels(html)).toEqual(["Verdict", "Out-of-sample", "Around announced events", "Key figures", "Equity", "Trade outcomes", "Trades"]);
  });

  it("keeps the held-out part locked until it is revealed, then shows both parts and the held-out stamp", () => {
    const run = backtestRun();
    run.verdict = { ...run.verdict!, stamp: "beat", heldOutStamp: "held_up" };
    const locked = render(run);
    expect(locked).toContain("Reveal out-of-sample");
    expect(locked).toContain("Held-out candles not revealed yet.");
    saveReveal(run);
    const revealed = render(run);
    expect(revealed).toContain("In-sample against out-of-sample");
    expect(revealed).toContain("Held up on unseen candles");
    expect(revealed).not.toContain("Reveal out-of-sample");
  });

  it("names the cut of a trades list over 200", () => {
    const run = backtestRun();
    run.trades = Array.from({ length: 201 }, () => ({ ...run.trades![0] }));
    expect(render(run)).toContain("Showing the first 200 of 201 trades. The saved report contains all of them.");
  });
});

describe("the equity chart", () => {
  const props = (run: BacktestRun, trades: number): EquityChartProps => ({
    timestamps: run.timestamps!,
    equity: run.equity!,
    benchmark: run.analysis!.benchmark!.equity!,
    drawdown: run.analysis!.drawdownPct!,
    trades: Array.from({ length: trades }, (_, i) => run.trades![i % run.trades!.length]),
    currency: "USDT",
    firstTradableBar: run.firstTradableBar,
    periods: [{ name: "4h", seconds: 14_400 }],
    intervalSeconds: 3600,
  });
  const chart = (p: EquityChartProps) => renderToStaticMarkup(createElement(EquityChart, p));

  it("draws a marker per trade up to 300 trades", () => {
    const html = chart(props(backtestRun(), 300));
    expect(html.match(/class="equity-entry"/g)).toHaveLength(300);
    expect(html).not.toContain("More than 300 trades");
  });

  it("hides the markers of 301 trades and disables their toggle", () => {
    const html = chart(props(backtestRun(), 301));
    expect(html).not.toContain('class="equity-entry"');
    expect(html).toMatch(/<button[^>]*disabled=""[^>]*title="More than 300 trades: markers are hidden"[^>]*>Trades<\/button>/);
  });

  it("names itself by its first and last value, offers the period and shades the warmup", () => {
    const run = backtestRun();
    const html = chart(props(run, 1));
    expect(html).toContain('aria-label="Strategy from 10,000 to');
    expect(html).toContain(">4h candles</button>");
    expect(html).toContain('class="equity-warmup"');
    expect(html).toContain("USDT · hover or use ←/→ to inspect");
  });
});

// The exported HTML report of one frozen run: a self-contained printable page with its style sheet
// and equity chart inline, built from the run report the page holds. Every value from the report or
// the options is escaped before it enters the page.
//
//   const html = HtmlReportBuilder(run, { includeOutOfSample: isRevealed(run.runId), generatedAt: Date.now() });
//   await engineCommands.exportReport(reportFileName(run), html);
import { chartValue, dateLabel, dateLabelPositions, fractionalIndex, gridValues } from "../chart/equityGeometry";
import { holdoutLabel, profitFactorText } from "../runFormat";
import { intervalName } from "../runLimits";
import type { BacktestRun, EventContext, Metrics, ValidationPart } from "../runReport";
import {
  ablationHeadline,
  contributionText,
  effectLabel,
  roleLabel,
} from "../results/ablationText";
import { announcedEventsText, calendarSourceText, eventListText, tradeEventsByTrade } from "../results/eventText";
import { outOfSampleVerdict } from "../results/outOfSample";
import type { Maybe } from "../runReport";
import { count, dayDate, isShown, MISSING, percent, priceText, signed, twoDecimal, utcMinuteText } from "../results/resultFormat";
import { worldDataText } from "../results/worldDataText";
import { excessOf, titleWithoutVerdict, toneWithoutVerdict, triesText, verdictOf } from "../report/verdict";
import { htmlReportStyle } from "./htmlReportStyle";
import { kindDisplayName } from "./reportNames";

export interface HtmlReportOptions {
  /** The held-out part was revealed in this page. */
  includeOutOfSample: boolean;
  /** The blindness text, given when the run has a validation. */
  blindness?: string;
  /** The export time, Unix ms. */
  generatedAt: number;
  /** The name of the environment whose strategy made the run. */
  strategyName?: string;
}

export const TRADES_IN_REPORT = 500;
export const EVENT_WINDOW_LIMIT = 300;

const ESCAPES: Record<string, string> = { "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&#39;" };

/** Text made safe for HTML content and attributes, however quoted. */
export const escapeHtml = (value: unknown): string => String(value ?? "").replace(/[&<>"']/g, (c) => ESCAPES[c]);

/** Escapes every value placed in the template; `raw` marks markup built here. */
class Markup {
  constructor(readonly text: string) {}
}
const raw = (text: string) => new Markup(text);

function html(strings: TemplateStringsArray, ...values: unknown[]): Markup {
  let out = strings[0];
  values.forEach((v, i) => {
    const part = Array.isArray(v)
      ? v.map((x) => (x instanceof Markup ? x.text : escapeHtml(x))).join("")
      : v instanceof Markup
        ? v.text
        : v === null || v === undefined || v === false
          ? ""
          : escapeHtml(v);
    out += part + strings[i + 1];
  });
  return new Markup(out);
}

const signClass = (v: Maybe): string => (!isShown(v) || v === 0 ? "" : v > 0 ? "up" : "down");
const cls = (name: string) => (name ? raw(` class="${name}"`) : raw(""));
const small = (note: string | null | undefined) => (note ? html`<small>${note}</small>` : null);
const section = (title: string, body: Markup | (Markup | null)[]) => html`<section><h2>${title}</h2>${body}</section>`;
const paragraphs = (lines: string[], className = "") => lines.map((l) => html`<p${cls(className)}>${l}</p>`);
const pct = (v: Maybe) => (isShown(v) ? `${twoDecimal(v)}%` : MISSING);

function table(head: string[], rows: Markup[]): Markup {
  return html`<table><thead><tr>${head.map((h) => html`<th>${h}</th>`)}</tr></thead><tbody>${rows}</tbody></table>`;
}

function header(report: BacktestRun, options: HtmlReportOptions): Markup {
  const times = report.timestamps ?? [];
  const symbol = report.dataset?.spec?.symbol ?? "";
  const interval = intervalName(report.dataset?.spec?.intervalSeconds ?? 0);
  const line = [
    times.length > 0 ? `${dayDate(times[0])} \u2192 ${dayDate(times[times.length - 1])}` : "",
    report.validation ? "in-sample" : "",
    "Backtest report",
  ]
    .filter(Boolean)
    .join(" \u00b7 ");
  const name = options.strategyName?.trim();
  return html`<header class="top"><div><div class="brand">VELMAR</div><h1>${symbol} <span>${interval}</span></h1><div class="line">${line}</div>${
    name ? html`<div class="line">Strategy ${name}</div>` : null
  }</div><div class="line">Exported ${utcMinuteText(options.generatedAt)}</div></header>`;
}

function verdictBox(report: BacktestRun, options: HtmlReportOptions): Markup {
  const verdict = verdictOf(report, options.includeOutOfSample);
  const tone = verdict ? (verdict.tone === "neutral" ? "" : verdict.tone) : excessOf(report) === null ? "" : toneWithoutVerdict(excessOf(report));
  const title = verdict?.title ?? titleWithoutVerdict(report, signed);
  const symbol = report.dataset?.spec?.symbol ?? "";
  const tries = triesText(report);
  return html`<div class="verdict${tone ? ` ${tone}` : ""}"><strong>${title}</strong><p>Strategy ${signed(report.metrics?.totalReturnPct)} against buying ${symbol} and holding it ${signed(report.analysis?.benchmark?.totalReturnPct)}, same candles, capital, fee and slippage.</p>${
    verdict?.note ? html`<p>${verdict.note}</p>` : null
  }${verdict?.finding ? html`<p class="finding">${verdict.finding}</p>` : null}${tries ? html`<p class="tries">${tries}</p>` : null}</div>`;
}

function figures(report: BacktestRun): Markup {
  const m = report.metrics ?? {};
  const stats = report.analysis?.stats;
  const benchmark = report.analysis?.benchmark;
  const currency = report.currency ?? "";
  const payoff = stats?.payoffRatio;
  const facts: [string, string, string, string][] = [
    ["Total return", signed(m.totalReturnPct), stats ? signed(stats.netProfit, ` ${currency}`) : "", signClass(m.totalReturnPct)],
    [
      "Buy and hold",
      signed(benchmark?.totalReturnPct),
      benchmark ? `Max drawdown ${twoDecimal(benchmark.maxDrawdownPct)}%` : "Not available",
      signClass(benchmark?.totalReturnPct),
    ],
    ["Max drawdown", pct(m.maxDrawdownPct), "From an equity peak", ""],
    ["Trades", count(m.trades ?? 0), m.lowSample ? "Fewer than 30, easily explained by chance" : "", ""],
    ["Win rate", percent(m.winRatePct), isShown(m.expectancyPct) ? `Expectancy ${signed(m.expectancyPct)}` : "", ""],
    ["Profit factor", profitFactorText(m.profitFactor), isShown(payoff) && payoff !== 0 ? `Payoff ${twoDecimal(payoff)}` : "", ""],
    ["Time in market", percent(m.exposurePct), "", ""],
    ["Sharpe", twoDecimal(stats?.sharpe), "Annualized, risk-free rate 0", ""],
  ];
  return section(
    "Figures",
    html`<dl class="facts">${facts.map(
      ([label, value, note, sign]) => html`<div class="fact"><dt>${label}</dt><dd${cls(sign)}>${value}${small(note)}</dd></div>`,
    )}</dl>`,
  );
}

const CHART = { width: 900, height: 260, left: 8, top: 8, plotWidth: 884, plotHeight: 244 };
const COLOURS = { event: "#d9a441", capital: "#c9d1da", benchmark: "#9aa5b1", strategy: "#148f86", grid: "#eef1f4" };

/** The dates under the chart, at up to six evenly spaced candles, placed in percent of its width. */
function chartDates(times: readonly number[], n: number): Markup | null {
  const positions = dateLabelPositions(Math.min(n, times.length), CHART.plotWidth);
  if (positions.length === 0) return null;
  const at = (i: number) => (((CHART.left + (i / (n - 1)) * CHART.plotWidth) / CHART.width) * 100).toFixed(2);
  return html`<div class="dates">${positions.map((i) => html`<span style="left:${at(i)}%">${dateLabel(times[i])}</span>`)}</div>`;
}

/** The indexes drawn: every d-th value, always ending with the last. */
export function reportChartIndexes(n: number): number[] {
  const step = Math.max(1, Math.ceil(n / CHART.width));
  const indexes: number[] = [];
  for (let i = 0; i < n; i += step) indexes.push(i);
  if (indexes[indexes.length - 1] !== n - 1) indexes.push(n - 1);
  return indexes;
}

function equityChart(report: BacktestRun): Markup | null {
  const equity = report.equity ?? [];
  const n = equity.length;
  if (n < 2) return null;
  const benchmark = report.analysis?.benchmark?.equity ?? null;
  const all = [...equity, ...(benchmark ?? [])].filter(isShown);
  const lo = all.reduce((a, b) => Math.min(a, b), Infinity);
  const hi = all.reduce((a, b) => Math.max(a, b), -Infinity);
  const span = hi > lo ? hi - lo : 1;
  const x = (i: number) => CHART.left + (i / (n - 1)) * CHART.plotWidth;
  const y = (v: number) => CHART.top + (1 - (v - lo) / span) * CHART.plotHeight;
  const f = (v: number) => v.toFixed(1);
  const line = (values: readonly (number | null)[]) =>
    reportChartIndexes(n)
      .filter((i) => isShown(values[i]))
      .map((i) => `${f(x(i))},${f(y(values[i] as number))}`)
      .join(" ");
  const grid = gridValues(lo, hi);
  const parts: Markup[] = grid.map((v) => {
    const yv = f(y(v));
    return html`<line x1="${CHART.left}" x2="${CHART.left + CHART.plotWidth}" y1="${yv}" y2="${yv}" stroke="${COLOURS.grid}"/>`;
  });
  // The values and dates are text over and under the picture, so they keep their size however wide the page is.
  const ticks = grid.map((v) => html`<span class="tick" style="top:${((y(v) / CHART.height) * 100).toFixed(2)}%">${chartValue(v)}</span>`);
  const ctx = report.eventContext;
  const events = ctx?.status === "covered" ? (ctx.list ?? []) : [];
  const times = report.timestamps ?? [];
  const ex = (t: number) => x(fractionalIndex(times, t));
  if (events.length > 0 && events.length <= EVENT_WINDOW_LIMIT && ctx?.window) {
    const before = ctx.window.beforeMinutes * 60_000;
    const after = ctx.window.afterMinutes * 60_000;
    for (const e of events) {
      const x0 = ex(e.time - before);
      const w = Math.max(1, ex(e.time + after) - x0);
      parts.push(html`<rect x="${f(x0)}" y="0" width="${f(w)}" height="${CHART.height}" fill="${COLOURS.event}" opacity="0.1"/>`);
    }
  }
  for (const e of events) {
    const xe = f(ex(e.time));
    parts.push(
      html`<line x1="${xe}" x2="${xe}" y1="0" y2="${CHART.height}" stroke="${COLOURS.event}" stroke-dasharray="3 3"><title>${e.label} ${utcMinuteText(e.time)}</title></line>`,
    );
  }
  const capital = report.settings?.initialCapital;
  if (isShown(capital)) {
    const yc = f(y(capital));
    parts.push(html`<line x1="${CHART.left}" x2="${CHART.left + CHART.plotWidth}" y1="${yc}" y2="${yc}" stroke="${COLOURS.capital}" stroke-dasharray="4 4"/>`);
  }
  if (benchmark) parts.push(html`<polyline points="${line(benchmark)}" fill="none" stroke="${COLOURS.benchmark}" stroke-width="1.5"/>`);
  parts.push(html`<polyline points="${line(equity)}" fill="none" stroke="${COLOURS.strategy}" stroke-width="2"/>`);
  const legend: [string, string][] = [["Strategy", COLOURS.strategy]];
  if (benchmark) legend.push(["Buy and hold", COLOURS.benchmark]);
  legend.push(["Initial capital", COLOURS.capital]);
  if (events.length > 0) legend.push(["Announced events and their window", COLOURS.event]);
  return section(
    "Equity",
    html`<div class="chart"><div class="plot"><svg viewBox="0 0 ${CHART.width} ${CHART.height}" role="img" aria-label="Equity of the strategy against buy and hold">${parts}</svg>${ticks}</div>${chartDates(
      times,
      n,
    )}<div class="legend">${legend.map(
      ([label, colour]) => html`<span><i style="background:${colour}"></i>${label}</span>`,
    )}</div></div>`,
  );
}

function ablationSection(report: BacktestRun): Markup | null {
  const ablation = report.ablation;
  if (!ablation) return null;
  const whole: Metrics = ablation.whole ?? {};
  const rows = [
    html`<tr><td>Whole strategy<small>Nothing removed</small></td><td></td><td${cls(signClass(whole.totalReturnPct))}>${signed(whole.totalReturnPct)}</td><td>${pct(whole.maxDrawdownPct)}</td><td>${count(whole.trades)}</td></tr>`,
    ...(ablation.components ?? []).map(
      (c) =>
        html`<tr><td>${c.label}<small>${roleLabel(c.role)} \u00b7 ${c.removal}</small></td><td${cls(
          c.effect === "none" ? "" : signClass(c.returnContributionPp),
        )}>${contributionText(c)}<small>${effectLabel(c.effect)}</small></td><td${cls(signClass(c.metrics?.totalReturnPct))}>${signed(
          c.metrics?.totalReturnPct,
        )}</td><td>${pct(c.metrics?.maxDrawdownPct)}</td><td>${count(c.metrics?.trades)}${small(c.sameTrades ? "Same trades" : "")}</td></tr>`,
    ),
  ];
  const notes = ablation.notes ?? [];
  return section("What each part contributes", [
    html`<p>${ablationHeadline(ablation)}</p>`,
    table(["Part removed", "Contribution to return", "Return without it", "Max drawdown without it", "Trades"], rows),
    notes.length > 0 ? html`<ul class="note">${notes.map((n) => html`<li>${n}</li>`)}</ul>` : null,
    html`<p class="note">Every row trades the same candles, ${dayDate(ablation.fromTime)} to ${dayDate(ablation.toTime)}${
      ablation.outOfSampleExcluded ? ", in-sample only" : ""
    }. Contribution is the whole strategy's return minus the return without that part, in percentage points.</p>`,
  ]);
}

function heldOutSection(report: BacktestRun, options: HtmlReportOptions): Markup | null {
  const v = report.validation;
  if (!v) return null;
  const label = holdoutLabel(report).toLowerCase();
  if (!options.includeOutOfSample) {
    return section(
      "Out-of-sample",
      html`<p>The candles from ${dayDate(v.splitTime)} (${label}) were held out and not revealed when this report was exported. The figures above cover only the earlier candles.</p>`,
    );
  }
  const excess = (p: ValidationPart) => (isShown(p.returnPct) && isShown(p.benchmarkReturnPct) ? p.returnPct - p.benchmarkReturnPct : null);
  const row = (name: string, pick: (p: ValidationPart) => Maybe, text: (v: Maybe) => string, toned: boolean) =>
    html`<tr><th>${name}</th>${[v.inSample ?? {}, v.outOfSample ?? {}].map((p) => {
      const value = pick(p);
      return html`<td${cls(toned ? signClass(value) : "")}>${text(value)}</td>`;
    })}</tr>`;
  return section("In-sample against out-of-sample", [
    html`<p>${outOfSampleVerdict(v).text}</p>`,
    table(
      ["", "In-sample", `Out-of-sample (${label})`],
      [
        row("Return", (p) => p.returnPct, (x) => signed(x), true),
        row("Buy and hold", (p) => p.benchmarkReturnPct, (x) => signed(x), true),
        row("Against buy and hold", excess, (x) => signed(x, " pp"), true),
        row("Max drawdown", (p) => p.maxDrawdownPct, pct, false),
        row("Trades entered", (p) => p.trades, count, false),
      ],
    ),
    html`<p class="note">Held out from ${dayDate(v.splitTime)} to ${dayDate(v.lastTime)}${
      v.mode === "date" ? ", the candles AI tools could not see" : ""
    }. The figures above cover only the in-sample candles.${options.blindness ? ` ${options.blindness}` : ""}</p>`,
  ]);
}

function eventsSection(report: BacktestRun): Markup | null {
  const ctx: EventContext | undefined = report.eventContext;
  if (!ctx) return null;
  const { title, lines } = announcedEventsText(ctx, report.currency ?? "");
  const near = ctx.status === "covered" ? ctx.withoutEntriesNear : undefined;
  const whole = report.ablation?.whole;
  const metricsRow = (name: string, note: string, m: Metrics) =>
    html`<tr><td>${name}<small>${note}</small></td><td${cls(signClass(m.totalReturnPct))}>${signed(m.totalReturnPct)}</td><td>${pct(
      m.maxDrawdownPct,
    )}</td><td>${count(m.trades)}</td></tr>`;
  return section(title, [
    ...paragraphs(lines),
    near && whole
      ? table(
          ["Run", "Return", "Max drawdown", "Trades"],
          [metricsRow("Whole strategy", "Every entry", whole), metricsRow("No entries near events", `${count(near.skippedSignals)} entry signals skipped`, near.metrics ?? {})],
        )
      : null,
    ctx.status === "covered" || ctx.status === "not_covered"
      ? html`<p class="note">${calendarSourceText(ctx, ctx.snapshotSha256 ?? "")}</p>`
      : null,
  ]);
}

function paramsText(params: Record<string, unknown> | undefined): string {
  const parts = Object.entries(params ?? {})
    .filter(([key, value]) => key !== "__appearance" && key !== "instrument" && value !== "run")
    .map(([key, value]) => `${key.replace(/_/g, " ")} ${typeof value === "object" && value !== null ? JSON.stringify(value) : String(value)}`);
  return parts.length > 0 ? parts.join(", ") : MISSING;
}

function strategySection(report: BacktestRun): Markup | null {
  const graph = report.graphSnapshot;
  const signals = report.signalsFile;
  if (!graph && signals) {
    return section("Strategy", [
      html`<p>A signals file: ${signals.fileName ?? ""}, ${count(signals.rows ?? 0)} rows. ${signals.logic ?? ""}</p>`,
      table(
        ["Rule", "Side"],
        (signals.rules ?? []).map(
          (r) => html`<tr><td>${r.name}</td><td>${r.side === "entry" ? "Entry, every one must be 1" : "Exit, any one at 1"}</td></tr>`,
        ),
      ),
      html`<p class="note">${signals.note ?? ""} File SHA-256 <span class="hash">${signals.sha256 ?? ""}</span>.</p>`,
    ]);
  }
  if (!graph) return null;
  const kinds = new Map(graph.nodes.map((node) => [node.id, node.kind]));
  const rows = graph.nodes.map((node) => {
    const inputs = graph.edges
      .filter((e) => e.target === node.id)
      .map((e) => {
        const kind = kinds.get(e.source);
        return `${e.targetPort} \u2190 ${kind === undefined ? e.source : kindDisplayName(kind)}`;
      });
    return html`<tr><td>${kindDisplayName(node.kind)}</td><td>${paramsText(node.params)}</td><td>${inputs.length > 0 ? inputs.join(", ") : MISSING}</td></tr>`;
  });
  return section("Strategy", table(["Node", "Parameters", "Inputs"], rows));
}

function tradesSection(report: BacktestRun): Markup | null {
  const trades = report.trades ?? [];
  if (trades.length === 0) return null;
  const atEvents = tradeEventsByTrade(report.eventContext);
  const rows = trades.slice(0, TRADES_IN_REPORT).map((t, i) => {
    const events = atEvents.get(i);
    return html`<tr><td>${i + 1}${events ? small(`Open at ${eventListText(events)}`) : null}</td><td>${utcMinuteText(t.entryTime)}</td><td>${utcMinuteText(
      t.exitTime,
    )}</td><td>${priceText(t.entryPrice, true)}</td><td>${priceText(t.exitPrice, true)}</td><td${cls(signClass(t.returnPct))}>${signed(t.returnPct)}</td></tr>`;
  });
  return section("Trades", [
    table(["#", "Entry", "Exit", "Entry price", "Exit price", "Return"], rows),
    trades.length > TRADES_IN_REPORT ? html`<p class="note">First ${count(TRADES_IN_REPORT)} of ${count(trades.length)} trades.</p>` : null,
  ]);
}

function worldSection(report: BacktestRun): Markup | null {
  if (!report.worldData) return null;
  const { series, snapshot } = worldDataText(report.worldData);
  return section("World data used", [...paragraphs(series), html`<p class="note">${snapshot}</p>`]);
}

function assumptions(report: BacktestRun): Markup {
  const s = report.settings ?? {};
  const items = [
    `Long only, one position at a time, ${twoDecimal(s.initialCapital)} ${report.currency ?? ""} initial capital.`,
    "Conditions are read at each close and orders fill at the next open.",
    `Fee ${s.feePct ?? MISSING}% and slippage ${s.slippagePct ?? MISSING}% on every fill.`,
    "When a candle touches both the stop and the target, the stop counts first.",
    `Trading starts after ${count(report.firstTradableBar ?? 0)} warmup candles. An open position is closed at the last close.`,
    "Historical simulation on recorded data, not a forecast.",
  ];
  return section("Assumptions", html`<ul>${items.map((item) => html`<li>${item}</li>`)}</ul>`);
}

function provenance(report: BacktestRun, options: HtmlReportOptions): Markup {
  const dataset = report.dataset;
  const times = report.timestamps ?? [];
  const interval = intervalName(dataset?.spec?.intervalSeconds ?? 0);
  const candles = `${count(times.length)} at ${interval}${
    times.length > 0 ? `, ${utcMinuteText(times[0])} to ${utcMinuteText(times[times.length - 1])}` : ""
  }`;
  const name = options.strategyName?.trim();
  const rows: Markup[] = [
    ...(name ? [html`<tr><th>Strategy</th><td>${name}</td></tr>`] : []),
    html`<tr><th>Data</th><td>${dataset?.fileName ?? ""}${small(dataset?.spec?.source)}</td></tr>`,
    html`<tr><th>Candles</th><td>${candles}</td></tr>`,
    html`<tr><th>Data SHA-256</th><td class="hash">${dataset?.contentSha256 ?? ""}</td></tr>`,
    html`<tr><th>Run</th><td class="hash">${report.runId}</td></tr>`,
  ];
  if (report.aiCutoff) {
    rows.push(html`<tr><th>AI data cutoff</th><td>Run by an AI tool on candles that closed before ${report.aiCutoff} 00:00 UTC</td></tr>`);
  }
  rows.push(html`<tr><th>VELMAR</th><td>${report.appVersion ?? "Unknown version"}</td></tr>`);
  return section("Provenance", html`<table><tbody>${rows}</tbody></table>`);
}

/** The whole report page as text. */
export function HtmlReportBuilder(report: BacktestRun, options: HtmlReportOptions): string {
  const symbol = report.dataset?.spec?.symbol ?? "";
  const interval = intervalName(report.dataset?.spec?.intervalSeconds ?? 0);
  const sections = [
    header(report, options),
    verdictBox(report, options),
    figures(report),
    equityChart(report),
    ablationSection(report),
    heldOutSection(report, options),
    eventsSection(report),
    strategySection(report),
    tradesSection(report),
    worldSection(report),
    assumptions(report),
    provenance(report, options),
    html`<footer>Generated by VELMAR from a frozen run. The same data file, identified by its SHA-256, and the same strategy reproduce these numbers.</footer>`,
  ].filter((s): s is Markup => s !== null);
  const head = html`<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>${symbol} ${interval} backtest \u00b7 VELMAR</title>
<style>${raw(htmlReportStyle)}</style>
</head>
<body>
<main>`;
  return `${head.text}\n${sections.map((s) => s.text).join("\n")}\n</main>\n</body>\n</html>\n`;
}

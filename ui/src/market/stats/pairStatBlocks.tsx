// The statistics blocks beside a pair's chart: returns, up and down candles, the distribution of
// candle moves, risk, range, candle counts, volume, averages and the last candle.
import type { ReactNode } from "react";
import { formatFixed } from "../../shared/format";
import { chartIntervals } from "../marketApi";
import {
  directionOf,
  formatCompact,
  formatCount,
  formatPercent,
  formatPrice,
  formatSignedPercent,
  utcMinuteText,
  type Direction,
} from "../marketFormat";
import type { ChartInterval, MarketChart, Ticker } from "../marketTypes";
import { MiniColumns, MiniDonut, MiniLegend } from "../widgets/MiniCharts";
import { FigureList, type Figure } from "./FigureList";
import { MoveBar } from "./MoveBar";
import { signedPctShort } from "./statText";
import "./stats.css";

export type PairStatBlockId = "returns" | "balance" | "distribution" | "risk" | "range" | "candles" | "volume" | "averages" | "last";

export interface StatBlock {
  id: PairStatBlockId;
  title: string;
  /** Places the block in the layout. */
  className: string;
  /** The accessible label when it differs from the title. */
  label?: string;
  aside?: ReactNode;
  /** Shown on the block board only, never in the single chart view. */
  blocksOnly: boolean;
  body: ReactNode;
}

const MISSING = "—";
const noCandles = "No closed candles yet.";

/** The span the interval's recent candles cover: "7 days", "30 days", "1 year" or "5 years". */
export const intervalSpan = (interval: ChartInterval): string => chartIntervals.find((c) => c.interval === interval)?.span ?? interval;

const plural = (count: number, one: string, many: string) => (count === 1 ? one : many);
const sharePct = (part: number, total: number) => (total > 0 ? (part / total) * 100 : null);

function returnsBody(chart: MarketChart, interval: ChartInterval): ReactNode {
  const windows = chart.stats.returns;
  const m = windows.reduce((most, w) => Math.max(most, Math.abs(w.pct ?? 0)), 0);
  const span = chart.summary.changePct;
  const rows = [
    ...windows.map((w) => ({ label: w.label, pct: w.pct, scale: m })),
    { label: intervalSpan(interval), pct: span, scale: Math.max(m, Math.abs(span)) },
  ];
  return (
    <table className="stat-returns">
      <tbody>
        {rows.map((row) => (
          <tr key={row.label}>
            <th scope="row">{row.label}</th>
            <td className={`stat-num is-${directionOf(row.pct)}`}>{formatSignedPercent(row.pct)}</td>
            <td className="stat-bar">
              <MoveBar change={row.pct} scale={row.scale} />
            </td>
          </tr>
        ))}
      </tbody>
    </table>
  );
}

function balanceBlock(chart: MarketChart): Pick<StatBlock, "aside" | "body"> {
  const b = chart.stats.balance;
  const quote = chart.quoteCurrency;
  const total = b.up + b.down + b.flat;
  const volumeTotal = b.upVolume + b.downVolume + b.flatVolume;
  const aside = `${formatCount(total)} closed candles`;
  if (total === 0) return { aside, body: <p className="stat-note">{noCandles}</p> };
  const categories: { name: string; tone: Direction; count: number; volume: number }[] = [
    { name: "Up", tone: "up", count: b.up, volume: b.upVolume },
    { name: "Down", tone: "down", count: b.down, volume: b.downVolume },
  ];
  if (b.flat > 0) categories.push({ name: "Unchanged", tone: "flat", count: b.flat, volume: b.flatVolume });
  const volumeShare = (v: number) => (volumeTotal > 0 ? formatPercent(sharePct(v, volumeTotal), 1) : MISSING);
  return {
    aside,
    body: (
      <div className="stat-balance">
        <MiniDonut
          label={`Closed candles and ${quote} volume, up and down`}
          center={
            <>
              <strong className="stat-balance-share">{formatPercent(chart.stats.upSharePct, 0)}</strong>
              <span>closed up</span>
            </>
          }
          rings={[
            { name: "Candles", slices: categories.map((c) => ({ tone: c.tone, label: c.name, value: c.count })) },
            { name: `Volume, ${quote}`, slices: categories.map((c) => ({ tone: c.tone, label: c.name, value: c.volume })) },
          ]}
        />
        <MiniLegend
          rows={categories.map((c) => ({
            tone: c.tone,
            name: c.name,
            value: `${formatCount(c.count)} · ${formatPercent(sharePct(c.count, total), 1)}`,
            detail: `${volumeShare(c.volume)} of volume`,
          }))}
        />
        <p className="stat-note">Outer ring, candles. Inner ring, {quote} volume they traded.</p>
      </div>
    ),
  };
}

function distributionBlock(chart: MarketChart): Pick<StatBlock, "aside" | "body"> {
  const buckets = chart.stats.distribution;
  const first = buckets[0];
  const last = buckets[buckets.length - 1];
  const width = first ? signedPctShort(first.toPct - first.fromPct).replace("+", "") : MISSING;
  const aside = `${width} bins, close vs open`;
  if (!first || !last) return { aside, body: <p className="stat-note">{noCandles}</p> };
  const low = first.fromPct;
  const high = last.toPct;
  const crosses = low < 0 && high > 0;
  return {
    aside,
    body: (
      <MiniColumns
        label={`Closed candles by their move, from ${signedPctShort(low)} to ${signedPctShort(high)}`}
        bars={buckets.map((b) => ({
          value: b.count,
          tone: b.fromPct >= 0 ? "up" : "down",
          title: `${signedPctShort(b.fromPct)} to ${signedPctShort(b.toPct)}: ${formatCount(b.count)} ${plural(b.count, "candle", "candles")}`,
        }))}
        axis={crosses ? [signedPctShort(low), "0%", signedPctShort(high)] : [signedPctShort(low), undefined, signedPctShort(high)]}
        middleAt={crosses ? -low / (high - low) : undefined}
      />
    ),
  };
}

function rangeBody(chart: MarketChart): ReactNode {
  const { summary, stats } = chart;
  const position = stats.rangePositionPct;
  const marker = Number.isFinite(position) ? Math.min(100, Math.max(0, position)) : null;
  return (
    <>
      <FigureList
        rows={[
          { label: "High", value: formatPrice(summary.high) },
          { label: "Low", value: formatPrice(summary.low) },
          { label: "From high", value: formatSignedPercent(stats.fromHighPct), tone: directionOf(stats.fromHighPct) },
          { label: "From low", value: formatSignedPercent(stats.fromLowPct), tone: directionOf(stats.fromLowPct) },
        ]}
      />
      <div className="range-meter" role="img" aria-label={`Last price at ${formatFixed(position, 0)}% of the range`}>
        <span className="range-meter-track">{marker !== null && <span className="range-meter-marker" style={{ left: `${marker}%` }} />}</span>
        <span className="range-meter-labels">
          <span>Low</span>
          <span>{formatPercent(position, 0)}</span>
          <span>High</span>
        </span>
      </div>
    </>
  );
}

function streakText(streak: number): { value: string; tone: Direction } {
  if (streak === 0) return { value: "0", tone: "flat" };
  return { value: `${formatCount(Math.abs(streak))} ${streak > 0 ? "up" : "down"}`, tone: streak > 0 ? "up" : "down" };
}

function averagesBody(chart: MarketChart): ReactNode {
  const averages = chart.stats.averages;
  if (averages.length === 0) return <p className="stat-note">This chart has fewer than 20 candles.</p>;
  return (
    <FigureList
      rows={averages.map((a) => ({
        label: `SMA ${a.period}`,
        value: (
          <>
            {formatPrice(a.value)} <small className={`is-${directionOf(a.distancePct)}`}>{formatSignedPercent(a.distancePct)}</small>
          </>
        ),
      }))}
    />
  );
}

/** The statistics blocks of a chart, in board order; none without a chart, its summary or its statistics. */
export function pairStatBlocks(chart: MarketChart | null | undefined, ticker: Ticker | null | undefined, interval: ChartInterval): StatBlock[] {
  if (!chart || !chart.summary || !chart.stats) return [];
  const { summary, stats } = chart;
  const quote = chart.quoteCurrency;
  const block = (id: PairStatBlockId, title: string, body: ReactNode, extra: Partial<StatBlock> = {}): StatBlock => ({
    id,
    title,
    className: `stat-block panel-${id}`,
    blocksOnly: false,
    body,
    ...extra,
  });
  const figures = (rows: Figure[]) => <FigureList rows={rows} />;
  const streak = streakText(stats.streak);
  const ratio = stats.lastVolumeRatio;
  const blocks: StatBlock[] = [
    block("returns", "Returns", returnsBody(chart, interval)),
    block("balance", "Up and down", null, { blocksOnly: true, ...balanceBlock(chart) }),
    block("distribution", "Distribution", null, { blocksOnly: true, ...distributionBlock(chart) }),
    block(
      "risk",
      "Risk",
      figures([
        { label: "Volatility, annual", value: formatPercent(stats.volatilityPct) },
        { label: "ATR 14", value: formatPercent(stats.atrPct) },
        { label: "Max drawdown", value: formatSignedPercent(stats.maxDrawdownPct), tone: directionOf(stats.maxDrawdownPct) },
        { label: "Mean candle range", value: formatPercent(stats.meanRangePct) },
      ]),
    ),
    block("range", "Range", rangeBody(chart), { label: "Range statistics" }),
    block(
      "candles",
      "Candles",
      figures([
        { label: "Candles", value: formatCount(chart.candles.length) },
        { label: "Closed", value: formatCount(stats.closedCandles) },
        { label: "Up candles", value: formatPercent(stats.upSharePct, 1) },
        { label: "Streak", value: streak.value, tone: streak.tone },
        { label: "Best", value: stats.best ? formatSignedPercent(stats.best.pct) : MISSING, tone: "up" },
        { label: "Worst", value: stats.worst ? formatSignedPercent(stats.worst.pct) : MISSING, tone: "down" },
      ]),
    ),
    block(
      "volume",
      "Volume",
      figures([
        { label: `Chart, ${quote}`, value: formatCompact(summary.quoteVolume) },
        { label: "Mean per candle", value: formatCompact(stats.meanQuoteVolume) },
        {
          label: "Last closed vs mean",
          value: typeof ratio === "number" && Number.isFinite(ratio) ? `${formatFixed(ratio, 2)}×` : MISSING,
          tone: typeof ratio === "number" && Number.isFinite(ratio) ? (ratio >= 1 ? "up" : "down") : undefined,
        },
        { label: "Trades 24h", value: ticker ? formatCount(ticker.trades) : MISSING },
      ]),
    ),
    block("averages", "Averages", averagesBody(chart), { aside: "Simple, on closes" }),
  ];
  const candle = chart.candles[chart.candles.length - 1];
  if (candle) {
    blocks.push(
      block(
        "last",
        chart.lastOpen ? "Last candle, open" : "Last candle",
        figures([
          { label: "Opened", value: utcMinuteText(candle.openTime) },
          { label: "Open", value: formatPrice(candle.open) },
          { label: "High", value: formatPrice(candle.high) },
          { label: "Low", value: formatPrice(candle.low) },
          { label: "Close", value: formatPrice(candle.close), tone: candle.close >= candle.open ? "up" : "down" },
          { label: `Volume, ${quote}`, value: formatCompact(candle.quoteVolume) },
        ]),
      ),
    );
  }
  return blocks;
}

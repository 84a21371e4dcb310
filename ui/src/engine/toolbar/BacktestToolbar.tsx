import { useEffect, useRef, useState } from "react";
import type { DatasetManifest, DownloadRequest } from "../../api/engineCommands";
import { isoDay } from "../engineDays";
import type { CostDraft, EventDraft, HoldoutChoice } from "../engineState";
import { costFields, draftNumber, EVENT_WINDOW_LABEL, eventFields, maxEventMinutes } from "../runController";
import { groupedNumber } from "../runFormat";
import { holdoutChoices, intervalName, maxDatasetDays, runIntervals } from "../runLimits";
import { timeframeCheck, type TimeframeFacts } from "../timeframes";
import { CompareChooser } from "./CompareChooser";
import { MarketBox } from "./MarketBox";
import { FIRST_DATA_DAY } from "../downloadRequest";
import { dayCount, dayText, periodPresets, presetPeriod, presetState, rangeText } from "./periods";
import { ToolbarPopover } from "./ToolbarPopover";
import "./BacktestToolbar.css";

export interface BacktestToolbarProps {
  market: DownloadRequest;
  onMarket: (changes: Partial<DownloadRequest>) => void;
  latest: string;
  /** The chosen own dataset, or none with a Binance market. */
  dataset: DatasetManifest | undefined;
  datasets: readonly DatasetManifest[];
  onPair: (symbol: string) => void;
  onDataset: (id: string) => void;
  onImport: () => void;
  rules: TimeframeFacts;
  draft: CostDraft;
  onDraft: (key: keyof CostDraft, text: string) => void;
  eventDraft: EventDraft;
  onEventDraft: (key: keyof EventDraft, text: string) => void;
  invalid: readonly string[];
  holdout: HoldoutChoice;
  onHoldout: (choice: HoldoutChoice) => void;
  cutoff: string | null;
  working: boolean;
  downloading: boolean;
  simulating: boolean;
  ablating: boolean;
  calculating: boolean;
  comparing: boolean;
  canRun: boolean;
  canCalculate: boolean;
  canCompare: boolean;
  onRun: () => void;
  onAblate: () => void;
  onCalculate: () => void;
  onCompare: () => void;
  comparePairs: string[];
  onComparePairs: (pairs: string[]) => void;
  status: string;
  statusTone: string;
  recent: readonly DownloadRequest[];
  downloadError: string | null;
}

const RULES = [
  "Long only, one position at a time.",
  "Conditions are read at each close and orders fill at the next open.",
  "Fee and slippage apply to every fill.",
  "When a candle touches both the stop and the target, the stop counts first.",
  "An open position is closed at the last close.",
];

type PopoverName = "Dates" | "Costs" | "Out-of-sample" | "Events" | "Compare markets";

const capitalSummary = (text: string) => {
  const n = draftNumber(text);
  return Number.isFinite(n) ? groupedNumber(n) : text;
};

function holdoutSummary(holdout: HoldoutChoice, cutoff: string | null) {
  if (holdout === 0) return "Out-of-sample off";
  return (
    <>
      <span className="tb-oos-dot" aria-hidden="true" />
      {holdout === "cutoff" ? `From AI cutoff ${cutoff ?? ""}`.trim() : `Hold out ${holdout}%`}
    </>
  );
}

/** The row above the Engine's results: market, interval, period, costs, held-out part, events, compare and run. */
export function BacktestToolbar(p: BacktestToolbarProps) {
  const [open, setOpen] = useState<PopoverName | null>(null);
  const region = useRef<HTMLElement>(null);
  const { market, working } = p;

  useEffect(() => {
    if (open === null) return;
    const onDown = (e: PointerEvent) => {
      if (!region.current?.contains(e.target as Node)) setOpen(null);
    };
    document.addEventListener("pointerdown", onDown, true);
    return () => document.removeEventListener("pointerdown", onDown, true);
  }, [open]);

  const popover = (name: PopoverName) => ({
    label: name,
    open: open === name,
    onOpen: (next: boolean) => setOpen(next ? name : null),
  });
  const max = maxDatasetDays(market.interval);
  const days = dayCount(market.from, market.to);
  const invalidCosts = costFields.filter((f) => p.invalid.includes(f.label)).map((f) => f.label);
  const eventsInvalid = p.invalid.includes(EVENT_WINDOW_LABEL);
  const chosenHoldouts: { value: HoldoutChoice; label: string; title?: string }[] = [
    ...holdoutChoices.map((c) => ({ value: c as HoldoutChoice, label: c === 0 ? "Off" : `Last ${c}%` })),
    ...(p.cutoff
      ? [{ value: "cutoff" as const, label: "From AI cutoff", title: `Hold out every candle from ${p.cutoff} 00:00 UTC, the data the AI never saw` }]
      : []),
  ];
  const runText = p.downloading ? "Downloading…" : p.simulating ? "Simulating…" : "Run backtest";
  const recent = [...p.recent].reverse();

  return (
    <section className="backtest-toolbar" aria-label="Backtest toolbar" ref={region}>
      <div className="tb-row">
        <MarketBox
          symbol={market.symbol}
          dataset={p.dataset}
          datasets={p.datasets}
          disabled={working}
          onPair={p.onPair}
          onDataset={p.onDataset}
          onImport={p.onImport}
        />
        {p.dataset ? (
          <span
            className="tb-pill tb-fixed"
            title={`${p.dataset.fileName} · ${groupedNumber(p.dataset.rows)} candles. The interval and dates of your own data are those of the file.`}
          >
            {intervalName(p.dataset.spec.intervalSeconds)} · {isoDay(p.dataset.firstTimestamp)} → {isoDay(p.dataset.lastTimestamp)}
          </span>
        ) : (
          <>
            <div className="tb-segment" role="radiogroup" aria-label="Interval">
              {runIntervals.map(({ name }) => {
                const problem = timeframeCheck(p.rules, name);
                return (
                  <label key={name} className="tb-seg" title={problem ?? undefined}>
                    <input
                      type="radio"
                      name="tb-interval"
                      checked={market.interval === name}
                      disabled={working || problem !== null}
                      onChange={() => p.onMarket({ interval: name })}
                    />
                    <span>{name}</span>
                  </label>
                );
              })}
            </div>
            <div className="tb-segment tb-periods" role="group" aria-label="Period">
              {periodPresets.map((preset) => {
                const state = presetState(preset, market, p.latest);
                return (
                  <button
                    key={preset.label}
                    type="button"
                    className="tb-seg"
                    aria-pressed={state.pressed}
                    title={state.title}
                    disabled={working || state.tooLong !== null}
                    onClick={() => p.onMarket(presetPeriod(preset, p.latest))}
                  >
                    {preset.label}
                  </button>
                );
              })}
            </div>
            <ToolbarPopover {...popover("Dates")} className="tb-dates" summary={`${dayText(market.from)} → ${dayText(market.to)}`}>
              <div className="hud-fields">
                <label>
                  From (UTC)
                  <input
                    type="date"
                    aria-label="From"
                    min={FIRST_DATA_DAY}
                    max={p.latest}
                    value={market.from}
                    disabled={working}
                    onChange={(e) => p.onMarket({ from: e.target.value })}
                  />
                </label>
                <label>
                  To (UTC, included)
                  <input
                    type="date"
                    aria-label="To"
                    min={FIRST_DATA_DAY}
                    max={p.latest}
                    value={market.to}
                    disabled={working}
                    onChange={(e) => p.onMarket({ to: e.target.value })}
                  />
                </label>
              </div>
              <p className="tb-hint">
                {Number.isFinite(days) ? groupedNumber(days) : "—"} {days === 1 ? "day" : "days"}. Up to {groupedNumber(max)} at{" "}
                {market.interval}. Data ends yesterday (UTC).
              </p>
            </ToolbarPopover>
          </>
        )}
        <ToolbarPopover
          {...popover("Costs")}
          className="tb-costs"
          summary={
            <>
              <span className="tb-gear" aria-hidden="true">
                ⚙
              </span>
              {capitalSummary(p.draft.initialCapital)} · fee {p.draft.feePct}% · slip {p.draft.slippagePct}%
            </>
          }
        >
          {invalidCosts.length > 0 && (
            <p className="csv-run-warning">
              Check {invalidCosts.join(", ")}: capital 1 to 1,000,000,000,000, fee and slippage 0 to 5%.
            </p>
          )}
          <fieldset className="hud-fields" disabled={working}>
            {costFields.map((f) => (
              <label key={f.key}>
                {f.label}
                <input
                  type="number"
                  aria-label={f.label}
                  min={f.min}
                  max={f.max}
                  step={f.step}
                  className={p.invalid.includes(f.label) ? "is-invalid" : undefined}
                  value={p.draft[f.key]}
                  onChange={(e) => p.onDraft(f.key, e.target.value)}
                />
              </label>
            ))}
          </fieldset>
          <ul className="tb-rules">
            {RULES.map((rule) => (
              <li key={rule}>{rule}</li>
            ))}
          </ul>
        </ToolbarPopover>
        <ToolbarPopover {...popover("Out-of-sample")} className="tb-holdout" summary={holdoutSummary(p.holdout, p.cutoff)}>
          <div className="tb-segment" role="radiogroup" aria-label="Held-out share">
            {chosenHoldouts.map((c) => (
              <label key={c.label} className="tb-seg" title={c.title}>
                <input
                  type="radio"
                  name="tb-holdout"
                  checked={p.holdout === c.value}
                  disabled={working}
                  onChange={() => p.onHoldout(c.value)}
                />
                <span>{c.label}</span>
              </label>
            ))}
          </div>
          {p.cutoff && (
            <p className="tb-hint-cutoff">
              AI cutoff: {p.cutoff}. From AI cutoff evaluates exactly the candles AI tools could not see.
            </p>
          )}
          <p>
            Keep the last part of the data out of the report while you design. The report and ablation cover the earlier
            candles, and the held-out part appears separately, hidden until you reveal it.
          </p>
          <p className="tb-hint">Reveal it once, at the end. Changing the strategy after looking at it turns it into in-sample data.</p>
        </ToolbarPopover>
        <ToolbarPopover
          {...popover("Events")}
          className="tb-events"
          summary={`Events ${p.eventDraft.beforeMinutes}m · ${p.eventDraft.afterMinutes}m`}
        >
          {eventsInvalid && (
            <p className="csv-run-warning">Check the event window: whole minutes from 0 to 10,080 each, not both 0.</p>
          )}
          <fieldset className="hud-fields" disabled={working}>
            {eventFields.map((f) => (
              <label key={f.key}>
                {f.label}
                <input
                  type="number"
                  aria-label={`${f.label} an event`}
                  min={0}
                  max={maxEventMinutes}
                  step={1}
                  className={eventsInvalid ? "is-invalid" : undefined}
                  value={p.eventDraft[f.key]}
                  onChange={(e) => p.onEventDraft(f.key, e.target.value)}
                />
              </label>
            ))}
          </fieldset>
          <p>
            FOMC statements and US CPI and jobs releases, with the times announced beforehand, from the World data snapshot
            saved on this PC. The report says how many trades were open in this window around one of them, and an ablation
            also runs the strategy without entries that would fill in it.
          </p>
          <p className="tb-hint">
            Before a run VELMAR checks for a newer snapshot when the saved one is over an hour old. The run itself downloads
            nothing.
          </p>
        </ToolbarPopover>
        <ToolbarPopover
          {...popover("Compare markets")}
          className="tb-compare"
          summary={p.comparePairs.length > 1 ? `Compare markets · ${p.comparePairs.length}` : "Compare markets"}
        >
          <CompareChooser
            pairs={p.comparePairs}
            onPairs={p.onComparePairs}
            interval={market.interval}
            from={market.from}
            to={market.to}
            working={working}
            comparing={p.comparing}
            canRun={p.canRun}
            canCompare={p.canCompare}
            onCompare={() => {
              setOpen(null);
              p.onCompare();
            }}
          />
        </ToolbarPopover>
        <div className="tb-actions">
          <button
            type="button"
            className="tb-calc"
            title="Calculate every node on this data without trading"
            disabled={working || !p.canCalculate}
            onClick={p.onCalculate}
          >
            {p.calculating ? "Working…" : "Run calculation"}
          </button>
          <button
            type="button"
            className="tb-ablate"
            title="Run the strategy again without each condition and risk rule, on the same candles, to see what each part contributes"
            disabled={working || !p.canRun}
            onClick={p.onAblate}
          >
            {p.ablating ? "Running ablation…" : "Ablation"}
          </button>
          <button
            type="button"
            className={`tb-run${p.downloading || p.simulating ? " is-working" : ""}`}
            disabled={working || !p.canRun}
            onClick={p.onRun}
          >
            <span aria-hidden="true">▶</span> {runText}
          </button>
        </div>
      </div>
      <div className="tb-status">
        <p className={`tb-state is-${p.statusTone}`} role="status">
          {p.status}
        </p>
        {!p.dataset && recent.length > 0 && (
          <nav className="tb-library" aria-label="Downloaded markets">
            <span className="tb-library-label">Library</span>
            <ul className="tb-library-list">
              {recent.map((r, i) => {
                const current = r.symbol === market.symbol && r.interval === market.interval && r.from === market.from && r.to === market.to;
                return (
                  <li key={`${i} ${r.symbol} ${r.interval} ${r.from} ${r.to}`}>
                    <button
                      type="button"
                      className={`lib-chip${current ? " is-current" : ""}`}
                      aria-pressed={current}
                      title={`${r.symbol} ${r.interval}, ${r.from} to ${r.to} (UTC)`}
                      disabled={working}
                      onClick={() => p.onMarket(r)}
                    >
                      <b>{r.symbol}</b> <span className="lib-tf">{r.interval}</span>{" "}
                      <span className="lib-range">{rangeText(r.from, r.to)}</span>
                    </button>
                  </li>
                );
              })}
            </ul>
          </nav>
        )}
      </div>
      {p.downloadError && (
        <p className="csv-run-error" role="alert">
          {p.downloadError}
        </p>
      )}
    </section>
  );
}

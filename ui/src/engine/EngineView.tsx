import { useEffect, useMemo, useRef, useState, type RefObject } from "react";
import { useStore } from "zustand";
import type { GraphDocument } from "../shared/graphDocument";
import type { StrategySnapshot } from "../canvas/StrategyCanvas";
import { cleanSymbol } from "./downloadRequest";
import { graphSignature } from "./graphSignature";
import { equitySeries } from "./outputSeries";
import { RunReportView } from "./report/RunReportView";
import type { RestoredRuns } from "./restoreRuns";
import type { BacktestRun } from "./runReport";
import { useRunController } from "./useRunController";
import { MarketComparison } from "./comparison/MarketComparison";
import { CsvImportDialog } from "./csvImport/CsvImportDialog";
import { DatasetPreview } from "./csvImport/DatasetPreview";
import { RunReceipt } from "./provenance/RunReceipt";
import { StrategySourceSwitch } from "./provenance/StrategySourceSwitch";
import { BacktestToolbar } from "./toolbar/BacktestToolbar";
import { CalculationResults } from "./view/CalculationResults";
import { engineStatus } from "./view/engineStatus";
import { createEngineViewStore, derivedOf } from "./view/engineViewStore";
import "./view/EngineView.css";

export interface EngineViewProps {
  environmentId: string;
  /** The environment's name, for what the runs export. */
  name?: string;
  /** The environment's current graph, live from its document session. */
  graph: GraphDocument;
  /** The panel is open and this environment is the active one. */
  visible: boolean;
  /** Opens a series in the Market workspace; absent when that is not possible. */
  onMarket?: (snapshot: StrategySnapshot) => void;
  restored: RestoredRuns;
}

const reducedMotion = () => typeof matchMedia === "function" && matchMedia("(prefers-reduced-motion: reduce)").matches;

/** Scrolls the element into view whenever `value` is replaced by a new one, not for the value it starts with. */
function useRevealNew(element: RefObject<HTMLElement | null>, value: object | null): void {
  const shown = useRef(value);
  useEffect(() => {
    if (value === shown.current) return;
    shown.current = value;
    if (value !== null) element.current?.scrollIntoView({ block: "start", behavior: reducedMotion() ? "auto" : "smooth" });
  }, [element, value]);
}

/** One environment's data and run controls and what its runs gave. */
export function EngineView({ environmentId, name, graph, visible, onMarket, restored }: EngineViewProps) {
  const controllerStore = useRunController(environmentId, graph);
  const [store] = useState(() => createEngineViewStore(environmentId, graph, restored, controllerStore));
  useEffect(() => store.getState().connect(), [store]);
  useEffect(() => store.getState().setGraph(graph), [store, graph]);
  useEffect(() => store.getState().setVisible(visible), [store, visible]);
  const s = useStore(store);
  const c = useStore(controllerStore);
  const d = useMemo(() => derivedOf(s), [s]);
  const signature = useMemo(() => graphSignature(graph), [graph]);
  // A calculation's table comes last in the view: a new one is brought to where the user can see it.
  const calculationBox = useRef<HTMLDivElement>(null);
  useRevealNew(calculationBox, s.calculation);

  const overall = s.working || c.busy !== false;
  const canRun = d.marketUsable && d.timeframeProblem === null && d.canBacktest && c.invalid.length === 0;
  const canCalculate = d.marketUsable && d.timeframeProblem === null;
  const status = engineStatus({ ...s, ...d, invalid: c.invalid });
  const run = c.run;
  const runBacktest = () => void s.runBacktest("backtest");

  let main;
  if (run) {
    main = (
      <section className="backtest-results" aria-label="Backtest results" data-run-id={run.runId}>
        <RunReceipt run={run} strategyName={name} onChart={onMarket ? () => onMarket(equitySeries(run)) : undefined} />
        {c.stale && (
          <p className="csv-run-warning">
            Strategy changed. These are the retained results of the earlier snapshot. Run again to simulate the current graph.
          </p>
        )}
        {run.dataset?.id !== d.chosen?.id && <p className="csv-run-warning">The selected dataset differs from this frozen run.</p>}
        <RunReportView report={run as BacktestRun} />
      </section>
    );
  } else if (d.chosen) {
    const hint = d.canBacktest
      ? "Run backtest to compare your strategy with buying and holding this market."
      : s.mode === "signals"
        ? "Choose a signals file to backtest it on this market."
        : "Add a Long entry node to backtest a strategy on this market.";
    main = <DatasetPreview dataset={d.chosen} ready={d.canBacktest} hint={hint} />;
  } else if (s.source === "binance" && d.requestProblem === null) {
    main = (
      <div className="engine-ghost">
        <h3>
          {cleanSymbol(s.market.symbol)}{" "}
          <small>
            {s.market.interval} · {s.market.from} → {s.market.to}
          </small>
        </h3>
        <p>Not downloaded yet. Run backtest downloads it, checks every file and tests your strategy on it.</p>
        <button type="button" className="tb-run" disabled={overall || !d.canBacktest || c.invalid.length > 0} onClick={runBacktest}>
          <span aria-hidden="true">▶</span> Download and run
        </button>
      </div>
    );
  } else {
    main = (
      <div className="engine-ghost">
        <h3>Choose a market</h3>
        <p>Pick a pair, interval and period in the toolbar, or one of your own datasets from the same list.</p>
      </div>
    );
  }

  const comparison = s.comparison;
  return (
    <section className="csv-engine" aria-label="Engine data">
      <StrategySourceSwitch
        mode={s.mode}
        onMode={s.setMode}
        signals={s.signals}
        error={s.signalsError}
        disabled={overall}
        onFile={(file) => void s.loadSignalsFile(file)}
      />
      <BacktestToolbar
        market={s.market}
        onMarket={s.setMarket}
        latest={s.latest}
        dataset={s.source === "csv" ? d.chosen : undefined}
        datasets={d.ownDatasets}
        onPair={s.choosePair}
        onDataset={s.chooseDataset}
        onImport={s.openImport}
        rules={d.facts}
        draft={c.draft}
        onDraft={c.change}
        eventDraft={c.eventDraft}
        onEventDraft={c.changeEvent}
        invalid={c.invalid}
        holdout={c.holdout}
        onHoldout={c.setHoldout}
        cutoff={c.cutoff}
        working={overall}
        downloading={s.downloading}
        simulating={c.busy === "backtest"}
        ablating={c.busy === "ablation"}
        calculating={s.working && !s.downloading}
        comparing={comparison?.running === true}
        canRun={canRun}
        canCalculate={canCalculate}
        canCompare={s.mode === "canvas"}
        onRun={runBacktest}
        onAblate={() => void s.runBacktest("ablation")}
        onCalculate={() => void s.runCalculation()}
        onCompare={() => void s.runComparison()}
        comparePairs={s.comparePairs}
        onComparePairs={s.setComparePairs}
        status={status.text}
        statusTone={status.tone}
        recent={d.recent}
        downloadError={s.downloadError}
      />
      <CsvImportDialog
        open={s.importOpen}
        spec={s.importSpec}
        busy={s.working}
        error={s.importError}
        onChange={s.changeImportSpec}
        onFile={(file) => void s.importCsvFile(file)}
        onClose={s.closeImport}
      />
      {s.error && (
        <p className="csv-run-error" role="alert">
          {s.error}
        </p>
      )}
      {c.error && (
        <p className="csv-run-error" role="alert">
          {c.error}
        </p>
      )}
      {comparison && (
        <MarketComparison
          rows={comparison.rows}
          interval={comparison.request.interval}
          period={`${comparison.request.from} → ${comparison.request.to}`}
          heldOut={comparison.heldOut}
          running={comparison.running}
          onOpen={s.openComparisonRow}
          onClose={s.closeComparison}
        />
      )}
      {main}
      <div ref={calculationBox}>
        {s.calculation && (
          <CalculationResults
            run={s.calculation}
            observation={s.observation}
            onObservation={s.setObservation}
            currentSignature={signature}
            chosenId={d.chosen?.id}
            onMarket={onMarket}
          />
        )}
      </div>
    </section>
  );
}

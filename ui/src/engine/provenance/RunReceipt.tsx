import { useEffect, useState } from "react";
import { engineCommands, type RunReport } from "../../api/engineCommands";
import { HtmlReportBuilder } from "../htmlReport/htmlReport";
import { reportFileName } from "../htmlReport/reportNames";
import { blindness, isRevealed } from "../results/outOfSample";
import type { BacktestRun } from "../runReport";
import { groupedNumber, holdoutLabel } from "../runFormat";
import { intervalName } from "../runLimits";
import { failureText } from "../view/fileText";
import { DataSourceFacts } from "./DataSourceFacts";
import { capitalText, periodText, signalsNote, spanText, warmupFact } from "./provenance";

export interface RunReceiptProps {
  run: RunReport;
  /** The name of the environment whose strategy made the run. */
  strategyName?: string;
  /** Sends the run's equity to the Market workspace; absent when that is not possible. */
  onChart?: () => void;
}

type ExportStatus =
  | { kind: "saved"; path: string }
  | { kind: "failed"; text: string }
  | null;

const settingNumber = (v: unknown): string => (typeof v === "number" ? String(v) : "—");

/** The header above a run report: market, period, costs, held-out part, data source and export. */
export function RunReceipt({ run, strategyName, onChart }: RunReceiptProps) {
  const report = run as BacktestRun;
  const [status, setStatus] = useState<{ runId: string; value: ExportStatus }>({ runId: run.runId, value: null });
  useEffect(() => setStatus({ runId: run.runId, value: null }), [run.runId]);
  const shown = status.runId === run.runId ? status.value : null;

  const times = report.timestamps ?? [];
  const spec = report.dataset?.spec;
  const seconds = spec?.intervalSeconds ?? 0;
  const warmup = warmupFact(report.firstTradableBar ?? 0, times);
  const settings = report.settings ?? {};
  const validation = report.validation;

  const exportReport = async () => {
    const runId = run.runId;
    const setFor = (value: ExportStatus) => setStatus((s) => (s.runId === runId ? { runId, value } : s));
    try {
      const html = HtmlReportBuilder(report, {
        includeOutOfSample: isRevealed(runId),
        blindness: validation ? blindness(report).text : undefined,
        generatedAt: Date.now(),
        strategyName,
      });
      const path = await engineCommands.exportReport(reportFileName(report), html);
      setFor({ kind: "saved", path });
    } catch (reason) {
      setFor({ kind: "failed", text: `The report was not saved. ${failureText(reason)}` });
    }
  };
  const reveal = (path: string) =>
    engineCommands.revealReport(path).catch((reason) => setStatus({ runId: run.runId, value: { kind: "failed", text: failureText(reason) } }));

  const facts: { term: string; value: string; title?: string }[] = [
    { term: "Candles", value: groupedNumber(times.length) },
    { term: "Warmup", value: warmup.value, title: warmup.title },
    { term: "Capital", value: `${capitalText(Number(settings.initialCapital))} ${report.currency ?? ""}`.trim() },
    { term: "Fee", value: `${settingNumber(settings.feePct)}%`, title: "Per fill" },
    { term: "Slippage", value: `${settingNumber(settings.slippagePct)}%`, title: "Per fill" },
  ];
  if (validation) {
    facts.push({
      term: "Held out",
      value: holdoutLabel(report),
      title: `${groupedNumber(validation.candles - validation.splitBar)} later candles are out-of-sample and not in these figures`,
    });
  }

  return (
    <header className="run-receipt engine-card" aria-label="Run details">
      <div className="rr-top">
        <div className="rr-market">
          <div className="rr-symbol">
            <b>{spec?.symbol ?? "—"}</b> <span className="rr-tag">{intervalName(seconds)}</span>
          </div>
          <div className="rr-period">
            {periodText(times)} · {spanText(times, seconds)}
          </div>
        </div>
        <dl className="rr-facts">
          {facts.map((f) => (
            <div key={f.term} title={f.title}>
              <dt>{f.term}</dt>
              <dd>{f.value}</dd>
            </div>
          ))}
        </dl>
        <div className="rr-actions">
          <span
            className="rr-tag rr-frozen"
            title={`These results stay as they are when the strategy changes. Data file ${report.dataset?.fileName ?? ""}. Run ${run.runId}`}
          >
            Frozen run
          </span>
          {onChart && (
            <button type="button" className="ui-button" onClick={onChart}>
              Chart equity in Market
            </button>
          )}
          <button type="button" className="ui-button" title="Save a self-contained HTML report that opens in any browser" onClick={exportReport}>
            Export report
          </button>
        </div>
      </div>
      {report.dataset && <DataSourceFacts dataset={report.dataset} />}
      {report.signalsFile && <p className="rr-signals">{signalsNote(report.signalsFile)}</p>}
      {shown && (
        <p className={`rr-status${shown.kind === "failed" ? " is-failed" : ""}`} role="status">
          {shown.kind === "saved" ? (
            <>
              Saved to <code>{shown.path}</code>{" "}
              <button type="button" className="rr-link" onClick={() => void reveal(shown.path)}>
                Show in folder
              </button>
            </>
          ) : (
            shown.text
          )}
        </p>
      )}
    </header>
  );
}

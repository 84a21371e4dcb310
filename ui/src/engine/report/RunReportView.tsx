import { memo, useEffect, useMemo, useState } from "react";
import { EquityChart } from "../chart/EquityChart";
import { TradeReplayPopover } from "../replay/TradeReplayPopover";
import type { BacktestRun } from "../runReport";
import { higherTimeframes } from "../timeframes";
import { AblationCard } from "../results/AblationCard";
import { AnnouncedEventsCard } from "../results/AnnouncedEventsCard";
import { tradeEventsByTrade } from "../results/eventText";
import { isRevealed } from "../results/outOfSample";
import { OutOfSampleCard } from "../results/OutOfSampleCard";
import { WorldDataUsedCard } from "../results/WorldDataUsedCard";
import { KpiGrid, MonthlyHeatmap, StatisticsCard, TradeOutcomes } from "./ReportFigures";
import type { TradeFilter } from "./reportFigures";
import { TradesTable, type ReplayAnchor } from "./TradesTable";
import { usePaintedSince } from "./usePaintedSince";
import { VerdictCard } from "./VerdictCard";
import { verdictOf } from "./verdict";
import "../results/ResultCards.css";

interface OpenReplay {
  runId: string;
  index: number;
  number: number;
  anchor: ReplayAnchor;
}

/**
 * One finished run: verdict, cards, key figures, equity, monthly returns, outcomes, statistics and trades.
 * The verdict and the cards are painted first; the chart and the figures drawn from every trade and bar
 * follow in the next frame. The same report is not drawn again when only the view around it changes.
 */
export const RunReportView = memo(function RunReportView({ report }: { report: BacktestRun }) {
  const runId = report.runId;
  const [revealed, setRevealed] = useState(() => ({ runId, value: isRevealed(runId) }));
  const [replay, setReplay] = useState<OpenReplay | null>(null);
  const [filter, setFilter] = useState<TradeFilter>("all");
  const detailed = usePaintedSince(runId);
  useEffect(() => {
    if (revealed.runId !== runId) setRevealed({ runId, value: isRevealed(runId) });
  }, [runId, revealed.runId]);

  const isShownRevealed = revealed.runId === runId ? revealed.value : isRevealed(runId);
  const verdict = verdictOf(report, isShownRevealed);
  const context = report.eventContext;
  const tradeEvents = useMemo(() => tradeEventsByTrade(context), [context]);
  const interval = report.dataset?.spec?.intervalSeconds ?? 0;
  const periods = useMemo(
    () => (report.graphSnapshot ? higherTimeframes(report.graphSnapshot, interval) : []),
    [report.graphSnapshot, interval],
  );
  const trades = report.trades ?? [];
  const analysis = report.analysis;
  const covered = context?.status === "covered";
  const openReplay = replay?.runId === runId ? replay : null;

  return (
    <div className="run-report">
      <VerdictCard report={report} verdict={verdict} />
      {report.ablation && <AblationCard ablation={report.ablation} currency={report.currency ?? ""} />}
      {report.validation && (
        <OutOfSampleCard key={runId} report={report} onReveal={() => setRevealed({ runId, value: true })} />
      )}
      {context && <AnnouncedEventsCard context={context} currency={report.currency ?? ""} whole={report.ablation?.whole ?? null} />}
      {report.worldData && <WorldDataUsedCard world={report.worldData} />}
      <KpiGrid report={report} />
      {detailed && (
        <>
          <section className="run-card equity-card" aria-label="Equity">
            <EquityChart
              key={runId}
              timestamps={report.timestamps ?? []}
              equity={report.equity ?? []}
              benchmark={analysis?.benchmark?.equity ?? null}
              drawdown={analysis?.drawdownPct ?? null}
              trades={trades}
              currency={report.currency ?? ""}
              firstTradableBar={report.firstTradableBar ?? 0}
              periods={periods}
              intervalSeconds={interval}
              events={covered ? (context?.list ?? null) : null}
              eventWindow={covered ? (context?.window ?? null) : null}
              tradeEvents={tradeEvents}
            />
          </section>
          {(analysis?.monthlyReturns?.length ?? 0) > 0 && <MonthlyHeatmap report={report} />}
          {trades.length > 0 && <TradeOutcomes trades={trades} />}
          {analysis && <StatisticsCard report={report} />}
          {trades.length > 0 && (
            <TradesTable
              trades={trades}
              currency={report.currency ?? ""}
              intervalSeconds={interval}
              tradeEvents={tradeEvents}
              filter={filter}
              onFilter={setFilter}
              replaying={openReplay?.index ?? null}
              onReplay={(index, number, anchor) => setReplay({ runId, index, number, anchor })}
            />
          )}
          {openReplay && trades[openReplay.index] && (
            <TradeReplayPopover
              key={`${runId}:${openReplay.index}`}
              run={report}
              trade={trades[openReplay.index]}
              number={openReplay.number}
              anchor={openReplay.anchor}
              onClose={() => setReplay(null)}
            />
          )}
        </>
      )}
    </div>
  );
});

import type { StrategySnapshot } from "../canvas/StrategyCanvas";
import { RunReportView } from "./report/RunReportView";
import { useShownRun } from "./report/useShownRun";
import type { BacktestRun } from "./runReport";

export interface EngineViewProps {
  environments: { id: string; label: string }[];
  activeId: string | null;
  visible: boolean;
  onMarket: (snapshot: StrategySnapshot) => void;
}

/** Place of the Engine view; for now it shows the active environment's last run. */
export function EngineView({ activeId }: EngineViewProps) {
  const run = useShownRun(activeId);
  return <div className="engine-view">{run && <RunReportView report={run as BacktestRun} />}</div>;
}

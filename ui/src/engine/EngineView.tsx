import type { StrategySnapshot } from "../canvas/StrategyCanvas";

export interface EngineViewProps {
  environments: { id: string; label: string }[];
  activeId: string | null;
  visible: boolean;
  onMarket: (snapshot: StrategySnapshot) => void;
}

/** Place of the Engine view; datasets and runs come with its own work. */
export function EngineView(_props: EngineViewProps) {
  return <div className="engine-view" />;
}

import type { StrategySnapshot } from "../canvas/StrategyCanvas";

export interface MarketWorkspaceRootProps {
  preview: StrategySnapshot | null;
  onDismiss: () => void;
}

/** Place of the Market workspace; charts and pairs come with its own work. */
export function MarketWorkspaceRoot(_props: MarketWorkspaceRootProps) {
  return <div className="market-workspace" />;
}

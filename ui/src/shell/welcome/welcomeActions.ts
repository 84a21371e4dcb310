import { ChartIcon, DatabaseIcon, FunctionIcon, NewEnvironmentIcon, type Icon } from "../../shared/icons";

export interface WelcomeAction {
  commandId: string;
  title: string;
  subtitle: string;
  Icon: Icon;
}

export const WELCOME_ACTIONS: readonly WelcomeAction[] = [
  { commandId: "file.newEnvironment", title: "New environment", subtitle: "Start a strategy on an empty canvas", Icon: NewEnvironmentIcon },
  { commandId: "workspace.market", title: "Open Market", subtitle: "Prices, candles and 24 hour figures from Binance", Icon: ChartIcon },
  { commandId: "view.engine", title: "Engine", subtitle: "Backtests, ablation and reports", Icon: DatabaseIcon },
  { commandId: "tools.connectAi", title: "Connect AI", subtitle: "Let an AI client drive this window", Icon: FunctionIcon },
];

export const MAX_WELCOME_ENVIRONMENTS = 8;

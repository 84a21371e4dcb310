import { useEffect, useLayoutEffect, useMemo, useRef, useState, useSyncExternalStore, type CSSProperties, type ReactNode } from "react";
import type { StrategySnapshot } from "../canvas/StrategyCanvas";
import { ThemeBackground } from "./backgrounds/ThemeBackground";
import { ThemeChartPatterns } from "./backgrounds/ThemeChartPatterns";
import { activate, activeChart, setChart, showItem, type BlockBoard } from "./board/blockBoard";
import { pairsBoardStore, readChartState, type MarketChartState } from "./catalog/blockCatalog";
import { pairsDockStore } from "./catalog/dockStore";
import { modeStore } from "./catalog/marketMode";
import { useDock } from "./catalog/useDock";
import { PairsDirectory } from "./directory/PairsDirectory";
import { marketApi } from "./marketApi";
import { directionOf, formatSignedPercent } from "./marketFormat";
import type { ChartInterval, MarketPair } from "./marketTypes";
import { PairsBlocksView } from "./pairs/PairsBlocksView";
import { SingleChartView } from "./pairs/SingleChartView";
import { TickerTape } from "./pairs/TickerTape";
import { useTickerPolling } from "./pairs/useTickerPolling";
import { canDock, terminalFrameProps } from "./themeFrames";
import { arrangesBlocks, type MarketTheme } from "./themes";
import { themeStore } from "./themeStore";
import { TerminalTabs } from "./widgets/TerminalTabs";
import { prefersReducedMotion } from "./widgets/reducedMotion";
import { useMediaQuery } from "./widgets/useMediaQuery";
import { useSmoothWheelScroll } from "./widgets/smoothWheelScroll";
import { closeTab } from "./widgets/terminalTabs";
import { OutputSnapshot } from "./workspace/OutputSnapshot";
import { useBoardRoom } from "./workspace/useBoardRoom";
import { withListTrack } from "./workspace/listTrack";
import { addPairTab, entranceDirection, readPairTabs, writeWorkspace } from "./workspace/pairTabs";
import "./workspace/workspace.css";

interface PairsTerminalProps {
  preview: StrategySnapshot | null;
  onDismiss: () => void;
}

export interface MarketWorkspaceRootProps extends PairsTerminalProps {
  /** The World data mode's view in the current theme. */
  world: (theme: MarketTheme) => ReactNode;
}

interface Held {
  chart: MarketChartState;
  tabs: readonly string[];
  /** −1, 0 or 1: the side the view slides in from. */
  direction: number;
}

/** In a window this narrow the list shrinks to its symbols. */
const narrowWindow = "(max-width: 760px)";
const narrowListTrack = "178px";

function startState(): Held {
  const chart = readChartState();
  return { chart, tabs: readPairTabs(chart.symbol), direction: 0 };
}

/** The Market workspace: World data mode, or the pairs terminal with its list, tape, tabs, snapshot and block board. */
export function MarketWorkspaceRoot({ preview, onDismiss, world }: MarketWorkspaceRootProps) {
  const mode = useSyncExternalStore(modeStore.subscribe, modeStore.get);
  const rootRef = useRef<HTMLDivElement>(null);
  const theme = useSyncExternalStore(themeStore.subscribe, themeStore.get);
  useSmoothWheelScroll(rootRef, mode);
  return (
    <div ref={rootRef} className="market-workspace" data-mode={mode}>
      <ThemeChartPatterns theme={theme} />
      {mode === "world" ? world(theme) : <PairsTerminal preview={preview} onDismiss={onDismiss} />}
    </div>
  );
}

function PairsTerminal({ preview, onDismiss }: PairsTerminalProps) {
  const [held, setHeld] = useState(startState);
  const [pairs, setPairs] = useState<MarketPair[]>([]);
  const theme = useSyncExternalStore(themeStore.subscribe, themeStore.get);
  const board = useSyncExternalStore(pairsBoardStore.subscribe, pairsBoardStore.get);
  const dock = useDock(pairsDockStore);
  const centre = useRef<HTMLDivElement>(null);
  const tickers = useTickerPolling(pairs, held.chart.symbol, centre);
  const [boardNeed, setBoardNeed] = useState<number | null>(null);
  const room = useBoardRoom(centre, ".pairs-board", boardNeed);

  useEffect(() => {
    let live = true;
    marketApi.pairs().then(
      (answer) => live && setPairs(answer),
      () => {},
    );
    return () => {
      live = false;
    };
  }, []);

  useEffect(() => writeWorkspace(held.chart, held.tabs), [held.chart, held.tabs]);

  // The current pair and interval follow the board's active chart when it shows a pair.
  const changeBoard = (next: BlockBoard) => {
    pairsBoardStore.set(next);
    const chart = activeChart(pairsBoardStore.get());
    if (chart.item === null) return;
    const symbol = chart.item;
    setHeld((h) => {
      const tabs = addPairTab(h.tabs, symbol, next);
      const interval = (chart.interval as ChartInterval | undefined) ?? h.chart.interval;
      const direction = symbol === h.chart.symbol ? h.direction : entranceDirection(tabs, h.chart.symbol, symbol);
      return { chart: { symbol, interval }, tabs, direction };
    });
  };

  const choose = (symbol: string) => {
    const tabs = addPairTab(held.tabs, symbol, board);
    setHeld((h) => ({ ...h, chart: { ...h.chart, symbol }, tabs, direction: entranceDirection(tabs, h.chart.symbol, symbol) }));
    const shown = showItem(board, symbol);
    if (shown) changeBoard(shown);
  };

  const close = (symbol: string) => {
    const next = closeTab(held.tabs, symbol, held.chart.symbol);
    if (next.tabs.length === 0) return;
    if (next.active === held.chart.symbol) {
      setHeld((h) => ({ ...h, tabs: next.tabs }));
      return;
    }
    const direction = Math.sign(next.tabs.indexOf(next.active) - held.tabs.indexOf(held.chart.symbol));
    setHeld((h) => ({ ...h, tabs: next.tabs, chart: { ...h.chart, symbol: next.active }, direction }));
    const shown = showItem(board, next.active);
    if (shown) changeBoard(shown);
  };

  const changeInterval = (interval: ChartInterval) => {
    setHeld((h) => ({ ...h, chart: { ...h.chart, interval } }));
    const changed = setChart(board, activeChart(board).id, { interval });
    if (changed) pairsBoardStore.set(changed);
  };

  // The view slides in from the side of the pair it came from.
  useLayoutEffect(() => {
    const el = centre.current?.querySelector<HTMLElement>(".market-body");
    if (!el || held.direction === 0 || prefersReducedMotion() || typeof el.animate !== "function") return;
    el.animate([{ transform: `translateX(${held.direction * 18}px)`, opacity: 0.4 }, { transform: "none", opacity: 1 }], {
      duration: 320,
      easing: "cubic-bezier(.16,1,.3,1)",
    });
  }, [held.chart.symbol, held.direction]);

  const names = useMemo(() => new Map(pairs.map((p) => [p.symbol, p.name])), [pairs]);
  const blocks = arrangesBlocks(theme);
  const narrow = useMediaQuery(narrowWindow);
  const themed = terminalFrameProps(theme, dock.saved);
  const frame = narrow ? withListTrack(themed, narrowListTrack) : themed;
  const style = { ...frame.style, "--enter-x": `${held.direction * 18}px`, minHeight: room ?? undefined } as CSSProperties;
  const pulse = useMemo(() => {
    const times = Object.values(tickers.at);
    return times.length ? Math.max(...times) : null;
  }, [tickers.at]);
  const paused = pairs.some((p) => tickers.failed[p.symbol] !== undefined);
  const shownChart = activeChart(board);
  const shownSymbol = shownChart.item ?? held.chart.symbol;
  const shownInterval = (shownChart.interval as ChartInterval | undefined) ?? held.chart.interval;
  const hasArt = theme.frame?.areas.some((row) => row.split(/\s+/).includes("art")) ?? false;

  const tabEntries = held.tabs.map((symbol) => {
    const ticker = tickers.tickers[symbol];
    return {
      id: symbol,
      title: symbol,
      detail: names.get(symbol),
      aside: ticker ? <span className={`is-${directionOf(ticker.changePct)}`}>{formatSignedPercent(ticker.changePct)}</span> : undefined,
    };
  });

  return (
    <div ref={centre} className="market-center" {...frame.attributes} style={style}>
      <ThemeBackground theme={theme} pulse={pulse} />
      {hasArt && <div className="terminal-art" aria-hidden="true" />}
      <PairsDirectory
        selected={held.chart.symbol}
        tickers={tickers.tickers}
        paused={paused}
        onSelect={choose}
        draggable={blocks}
        movable={canDock(theme)}
      />
      <div className="market-main" role="region" aria-label="Market workspace">
        <TickerTape pairs={pairs} tickers={tickers.tickers} />
        <div className="market-tabs" data-morph="tabs">
          <TerminalTabs label="Open pairs" entries={tabEntries} active={held.chart.symbol} onShow={choose} onClose={close} />
        </div>
        {preview && <OutputSnapshot preview={preview} onDismiss={onDismiss} />}
        {blocks ? (
          <PairsBlocksView
            board={board}
            onBoard={changeBoard}
            onActivate={(id) => {
              const next = activate(board, id);
              if (next) changeBoard(next);
            }}
            symbol={shownSymbol}
            name={names.get(shownSymbol) ?? null}
            interval={shownInterval}
            tickers={tickers}
            dock={dock.control}
            onNeed={setBoardNeed}
          />
        ) : (
          <SingleChartView
            symbol={held.chart.symbol}
            name={names.get(held.chart.symbol) ?? null}
            interval={held.chart.interval}
            onInterval={changeInterval}
            ticker={tickers.tickers[held.chart.symbol] ?? null}
            tickerAt={tickers.at[held.chart.symbol] ?? null}
            tickerFailure={tickers.failed[held.chart.symbol] ?? null}
          />
        )}
      </div>
    </div>
  );
}

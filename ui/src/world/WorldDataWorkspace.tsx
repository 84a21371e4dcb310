import { useLayoutEffect, useMemo, useRef, useState, useSyncExternalStore, type CSSProperties } from "react";
import { ThemeBackground } from "../market/backgrounds/ThemeBackground";
import { activate, activeChart, type BlockBoard } from "../market/board/blockBoard";
import { calendarTopic, worldBoardStore } from "../market/catalog/blockCatalog";
import { worldDockStore } from "../market/catalog/dockStore";
import { useDock } from "../market/catalog/useDock";
import { useDirectorySort } from "../market/directory/useDirectorySort";
import { canDock, terminalFrameProps } from "../market/themeFrames";
import type { MarketTheme } from "../market/themes";
import { LoadBar } from "../market/widgets/LoadBar";
import { TerminalTabs } from "../market/widgets/TerminalTabs";
import { prefersReducedMotion } from "../market/widgets/reducedMotion";
import { useMediaQuery } from "../market/widgets/useMediaQuery";
import { withListTrack } from "../market/workspace/listTrack";
import "../market/workspace/workspace.css";
import { allTopic } from "./worldData";
import { useWorldData } from "./useWorldData";
import { WorldBlocksView } from "./WorldBlocksView";
import { WorldCalendarView } from "./WorldCalendarView";
import { WorldDirectory } from "./WorldDirectory";
import { WorldFooter } from "./WorldFooter";
import { WorldNotices } from "./WorldNotices";
import {
  chooseWorldTopic,
  closeWorldTab,
  followWorldBoard,
  openWorldItem,
  readWorldView,
  reconcileWorldView,
  showWorldTab,
  shownWorldSeries,
  SORT_KEY,
  worldDirectoryRows,
  writeWorldView,
  type WorldStep,
  type WorldView,
} from "./worldWorkspace";
import "./world.css";

/** In a window this narrow the list shrinks, as in the pairs terminal. */
const narrowWindow = "(max-width: 760px)";
const narrowListTrack = "178px";
/** Pixels the shown item slides in from. */
const slideOffset = 18;

// The search text lives in memory for the page's life, never in storage.
let lastSearch = "";

/** The World data mode of the Market workspace: the directory, the open series, notices, the blocks or the Calendar, and the footer. */
export function WorldDataWorkspace({ theme }: { theme: MarketTheme }) {
  const world = useWorldData();
  const { data } = world;
  const board = useSyncExternalStore(worldBoardStore.subscribe, worldBoardStore.get);
  const dock = useDock(worldDockStore);
  const [view, setView] = useState<WorldView>(readWorldView);
  const [slide, setSlide] = useState(0);
  const [search, setSearch] = useState(lastSearch);
  const [sort, toggleSort] = useDirectorySort(SORT_KEY);
  const centre = useRef<HTMLDivElement>(null);

  useLayoutEffect(() => writeWorldView(view), [view]);

  // A new answer, item or tab list: the topic, the tabs and the current item stay valid.
  useLayoutEffect(() => {
    if (!data) return;
    const next = reconcileWorldView(data, view, worldBoardStore.get());
    if (next.board) worldBoardStore.set(next.board);
    if (next.view !== view) setView(next.view);
  }, [data, view]);

  // The shown item slides in from the side of the tab it came from.
  useLayoutEffect(() => {
    const el = centre.current?.querySelector<HTMLElement>(".market-body");
    if (!el || slide === 0 || prefersReducedMotion() || typeof el.animate !== "function") return;
    el.animate([{ transform: `translateX(${slide * slideOffset}px)`, opacity: 0.4 }, { transform: "none", opacity: 1 }], {
      duration: 320,
      easing: "cubic-bezier(.16,1,.3,1)",
    });
  }, [view.current, slide]);

  const apply = (step: WorldStep | null) => {
    if (!step) return;
    if (step.board) worldBoardStore.set(step.board);
    setView(step.view);
    setSlide(step.slide);
  };
  const changeBoard = (next: BlockBoard) => {
    worldBoardStore.set(next);
    apply(followWorldBoard(data, view, worldBoardStore.get()));
  };
  const changeSearch = (text: string) => {
    lastSearch = text;
    setSearch(text);
    if (view.topic === calendarTopic) setView({ ...view, topic: allTopic });
  };

  const rows = useMemo(() => (data ? worldDirectoryRows(data, view.topic, search, sort) : []), [data, view.topic, search, sort]);
  const calendarCurrent = view.current === calendarTopic;
  const shown = data ? shownWorldSeries(data, view.current) : null;
  const active = activeChart(board).item;
  const current = data?.series.find((s) => s.id === active) ?? shown;

  const narrow = useMediaQuery(narrowWindow);
  const themed = terminalFrameProps(theme, dock.saved);
  const frame = narrow ? withListTrack(themed, narrowListTrack) : themed;
  const style = { ...frame.style, "--enter-x": `${slide * slideOffset}px` } as CSSProperties;
  const hasArt = theme.frame?.areas.some((row) => row.split(/\s+/).includes("art")) ?? false;

  const tabs = data
    ? view.tabs.flatMap((id) => {
        if (id === calendarTopic) return [{ id, title: calendarTopic, detail: `${data.events.length} events` }];
        const series = data.series.find((s) => s.id === id);
        return series ? [{ id, title: series.title, detail: `${series.unit} · ${series.region}` }] : [];
      })
    : [];

  return (
    <div ref={centre} className="market-center world-center" {...frame.attributes} style={style}>
      <ThemeBackground theme={theme} pulse={data?.fetchedAt ?? null} />
      {hasArt && <div className="terminal-art" aria-hidden="true" />}
      <LoadBar active={world.busy} />
      <WorldDirectory
        data={data}
        loadError={world.loadError}
        onRetry={() => world.load(false)}
        rows={rows}
        topic={view.topic}
        onTopic={(topic) => data && apply(chooseWorldTopic(data, view, topic, board))}
        search={search}
        onSearch={changeSearch}
        sort={sort}
        onSort={toggleSort}
        selected={calendarCurrent ? null : (shown?.id ?? null)}
        onOpen={(id) => apply(openWorldItem(view, id, board))}
        classic={theme.id === "classic"}
        movable={canDock(theme)}
      />
      <div className="market-main" role="region" aria-label="World data workspace">
        {tabs.length > 0 && (
          <div className="market-tabs" data-morph="tabs">
            <TerminalTabs
              label="Open series"
              entries={tabs}
              active={view.current}
              onShow={(id) => apply(showWorldTab(view, id, board))}
              onClose={(id) => apply(closeWorldTab(view, id, board))}
            />
          </div>
        )}
        <WorldNotices data={data} loadError={world.loadError} updateError={world.updateError} />
        {data &&
          (calendarCurrent ? (
            <WorldCalendarView data={data} />
          ) : (
            <WorldBlocksView
              board={board}
              onBoard={changeBoard}
              onActivate={(id) => {
                const next = activate(board, id);
                if (next) changeBoard(next);
              }}
              data={data}
              sources={data.sources}
              current={current ?? null}
              dock={dock.control}
            />
          ))}
      </div>
      {data && <WorldFooter data={data} busy={world.busy} waitUntil={world.waitUntil} calendarCurrent={calendarCurrent} onRefresh={() => world.load(true)} />}
    </div>
  );
}

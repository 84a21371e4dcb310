import type { CSSProperties, DragEvent } from "react";
import { boardDrag, marketItemType } from "../market/board/boardDrag";
import { calendarTopic } from "../market/catalog/blockCatalog";
import { DirectorySortHeader } from "../market/directory/DirectorySortHeader";
import type { DirectorySort, DirectorySortKey } from "../market/directory/directorySort";
import { directionOf, formatSignedPercent } from "../market/marketFormat";
import { ChoiceGroup } from "../market/widgets/ChoiceGroup";
import { OptionWheel } from "../market/widgets/OptionWheel";
import "../market/directory/PairsDirectory.css";
import type { WorldData, WorldSeries } from "./worldData";
import { formatWorldChange, formatWorldValue, worldDateText, worldTopics } from "./worldDataModel";
import { maxWorldSearch, topicCount } from "./worldWorkspace";
import "./world.css";

export interface WorldDirectoryProps {
  data: WorldData | null;
  loadError: string | null;
  onRetry: () => void;
  /** The rows of the chosen topic that match the search, sorted. */
  rows: readonly WorldSeries[];
  topic: string;
  onTopic: (topic: string) => void;
  search: string;
  onSearch: (text: string) => void;
  sort: DirectorySort;
  onSort: (key: DirectorySortKey) => void;
  /** The shown series' id, or null while the Calendar is current. */
  selected: string | null;
  onOpen: (id: string) => void;
  /** Topics as a row of radio buttons rather than the option wheel. */
  classic: boolean;
  /** The heading moves the list to another side of the blocks. */
  movable: boolean;
}

const rowDelayMs = 12;
const maxRowDelayMs = 360;

function startSeriesDrag(e: DragEvent, id: string) {
  e.dataTransfer.effectAllowed = "copyMove";
  e.dataTransfer.setData(marketItemType, id);
  boardDrag.start({ kind: "item", item: id });
}

function startDockDrag(e: DragEvent) {
  if (e.target instanceof Element && e.target.closest("button, input, a")) {
    e.preventDefault();
    return;
  }
  e.dataTransfer.effectAllowed = "move";
  e.dataTransfer.setData("text/plain", "dock");
  boardDrag.start({ kind: "dock" });
}

function SeriesRow({ series, index, selected, publisher, onOpen }: { series: WorldSeries; index: number; selected: boolean; publisher: string; onOpen: (id: string) => void }) {
  const f = series.figures;
  const change = f.changePct !== null ? formatSignedPercent(f.changePct) : formatWorldChange(f.change, f.inPoints);
  return (
    <button
      type="button"
      className={`pairs-row world-row${selected ? " is-selected" : ""}`}
      style={{ "--row-delay": `${Math.min(index * rowDelayMs, maxRowDelayMs)}ms` } as CSSProperties}
      aria-pressed={selected}
      aria-label={series.title}
      title={[series.title, series.unit, publisher].join(" · ")}
      draggable
      onDragStart={(e) => startSeriesDrag(e, series.id)}
      onDragEnd={boardDrag.end}
      onClick={() => onOpen(series.id)}
    >
      <strong className="world-row-title">{series.title}</strong>
      <span className="world-row-detail">
        {series.unit} · {worldDateText(f.last.time, series.frequency)}
      </span>
      <span className="pairs-last">{formatWorldValue(f.last.value)}</span>
      <span className={`pairs-change is-${directionOf(f.change)}`}>{change}</span>
    </button>
  );
}

/** The "World data" list: search, topics, the sort header and a row per matching series (or the Calendar). */
export function WorldDirectory(props: WorldDirectoryProps) {
  const { data, loadError, onRetry, rows, topic, onTopic, search, onSearch, sort, onSort, selected, onOpen, classic, movable } = props;
  const topics = data ? worldTopics(data) : [];
  const publisher = (series: WorldSeries) => data?.sources.find((s) => s.id === series.sourceId)?.name ?? series.sourceId;

  let list;
  if (loadError !== null) {
    list = (
      <div className="pairs-state" role="alert">
        <span>{loadError}</span>
        <button type="button" className="pairs-retry" onClick={onRetry}>
          Retry
        </button>
      </div>
    );
  } else if (!data) {
    list = <div className="pairs-state">Loading world data…</div>;
  } else if (topic === calendarTopic) {
    list = (
      <button type="button" className="pairs-row world-row is-selected" aria-pressed aria-label="Calendar" onClick={() => onOpen(calendarTopic)}>
        <span className="pairs-name">
          <strong>Calendar</strong>
          <span>{data.events.length} events</span>
        </span>
      </button>
    );
  } else if (rows.length === 0) {
    list = <div className="pairs-state">No series match. Try a country, a product or a topic.</div>;
  } else {
    list = rows.map((series, i) => (
      <SeriesRow key={series.id} series={series} index={i} selected={series.id === selected} publisher={publisher(series)} onOpen={onOpen} />
    ));
  }

  return (
    <aside className="pairs-directory world-directory" data-morph="dir" aria-label="World data directory">
      <header
        className={`pairs-header${movable ? " is-movable" : ""}`}
        title={movable ? "Drag to move this list above or below the blocks" : undefined}
        draggable={movable}
        onDragStart={movable ? startDockDrag : undefined}
        onDragEnd={movable ? boardDrag.end : undefined}
      >
        <h2 className="pairs-title terminal-title">World data</h2>
        {data && <span className="pairs-count">{data.series.length} series</span>}
      </header>
      <input
        className="pairs-search"
        type="search"
        aria-label="Search world data"
        placeholder="Search, for example eggs or inflación"
        spellCheck={false}
        maxLength={maxWorldSearch}
        value={search}
        onChange={(e) => onSearch(e.target.value.slice(0, maxWorldSearch))}
      />
      {data &&
        (classic ? (
          <ChoiceGroup label="Topic" className="pairs-groups" choices={topics.map((t) => ({ value: t, label: t }))} value={topic} onChange={onTopic} />
        ) : (
          <OptionWheel
            label="Topic"
            choices={topics.map((t) => ({ value: t, label: t, detail: String(topicCount(data, t)) }))}
            value={topic}
            onChange={onTopic}
          />
        ))}
      {topic !== calendarTopic && <DirectorySortHeader name="Series" lastLabel="Last" changeLabel="Change" sort={sort} onToggle={onSort} className="pairs-columns" />}
      <div className="pairs-list" role="group" aria-label="World data series">
        {list}
      </div>
    </aside>
  );
}

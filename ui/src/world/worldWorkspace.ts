// The rules of the World data workspace: its stored current item, topic and tabs, opening and
// closing tabs against the block board, keeping them consistent with a new answer, the rows of
// the directory and the texts of its notices and footer.
//
//   const view = reconcileWorldView(data, readWorldView(), board);   // after every new answer
//   const rows = worldDirectoryRows(data, topic, search, sort);
import { readText, writeJson, writeText } from "../shell/storage";
import { activeChart, charts, setChart, showItem, type BlockBoard } from "../market/board/blockBoard";
import { calendarTopic, WORLD_SERIES_KEY } from "../market/catalog/blockCatalog";
import { sortRows, type DirectorySort } from "../market/directory/directorySort";
import { utcMinute } from "../shared/format";
import { entranceDirection } from "../market/workspace/pairTabs";
import { addTab, closeTab, readTabs } from "../market/widgets/terminalTabs";
import { allTopic, type WorldData, type WorldSeries } from "./worldData";
import { worldTopics } from "./worldDataModel";
import { matchesWorldQuery } from "./worldSearch";

export const TOPIC_KEY = "velmar.market.world.topic.v1";
export const TABS_KEY = "velmar.market.world.tabs.v1";
export const SORT_KEY = "velmar.market.world.sort.v1";
export const maxWorldTabs = 10;
/** The longest search text. */
export const maxWorldSearch = 40;

/** What the workspace keeps between visits: the shown item (a series id or "Calendar"), the topic and the open tabs. */
export interface WorldView {
  current: string;
  topic: string;
  tabs: readonly string[];
}

export function readWorldView(): WorldView {
  return {
    current: readText(WORLD_SERIES_KEY) ?? "",
    topic: readText(TOPIC_KEY) ?? allTopic,
    tabs: readTabs(readText(TABS_KEY), maxWorldTabs),
  };
}

export function writeWorldView(view: WorldView): void {
  writeText(WORLD_SERIES_KEY, view.current);
  writeText(TOPIC_KEY, view.topic);
  writeJson(TABS_KEY, view.tabs);
}

const isCalendar = (id: string) => id === calendarTopic;

/** The tabs with the id added; past ten the oldest tab goes that is neither the Calendar nor shown by a chart of the board. */
export function openWorldTab(tabs: readonly string[], id: string, board: BlockBoard): readonly string[] {
  const shown = new Set(charts(board).map((c) => c.item));
  return addTab(tabs, id, maxWorldTabs, (tab) => isCalendar(tab) || shown.has(tab));
}

/** A change to the view and to the board (null when the board stays as it is). */
export interface WorldStep {
  view: WorldView;
  /** −1, 0 or 1: the side the shown item slides in from. */
  slide: number;
  board: BlockBoard | null;
}

/** Opens an item: added to the tabs, made current, and shown on the board when it is a series. */
export function openWorldItem(view: WorldView, id: string, board: BlockBoard): WorldStep | null {
  if (id === "") return null;
  const tabs = openWorldTab(view.tabs, id, board);
  const slide = entranceDirection(tabs, view.current, id);
  return { view: { ...view, current: id, tabs }, slide, board: isCalendar(id) ? null : showItem(board, id) };
}

/** Closes a tab; the only tab stays. A closed current tab hands over to the tab now at its place, which slides in from its side. */
export function closeWorldTab(view: WorldView, id: string, board: BlockBoard): WorldStep | null {
  const next = closeTab(view.tabs, id, view.current);
  if (next.tabs.length === 0 || next.tabs === view.tabs) return null;
  if (next.active === view.current) return { view: { ...view, tabs: next.tabs }, slide: 0, board: null };
  const slide = Math.sign(view.tabs.indexOf(next.active) - view.tabs.indexOf(id));
  const shown = isCalendar(next.active) ? null : showItem(board, next.active);
  return { view: { ...view, tabs: next.tabs, current: next.active }, slide, board: shown };
}

/** Shows a tab: the Calendar sets its topic, a series leaves the Calendar topic for "All". */
export function showWorldTab(view: WorldView, id: string, board: BlockBoard): WorldStep | null {
  const topic = isCalendar(id) ? calendarTopic : view.topic === calendarTopic ? allTopic : view.topic;
  return openWorldItem({ ...view, topic }, id, board);
}

const seriesOf = (data: WorldData, id: string | null | undefined): WorldSeries | undefined =>
  id === null || id === undefined ? undefined : data.series.find((s) => s.id === id);

/** Chooses a topic: the Calendar opens it; another topic, while the Calendar is current, opens the active chart's series or the topic's first. */
export function chooseWorldTopic(data: WorldData, view: WorldView, topic: string, board: BlockBoard): WorldStep {
  const chosen = { ...view, topic };
  if (isCalendar(topic)) return openWorldItem(chosen, calendarTopic, board) ?? { view: chosen, slide: 0, board: null };
  if (!isCalendar(view.current)) return { view: chosen, slide: 0, board: null };
  const next = seriesOf(data, activeChart(board).item) ?? data.series.find((s) => topic === allTopic || s.topic === topic);
  return (next && openWorldItem(chosen, next.id, board)) ?? { view: chosen, slide: 0, board: null };
}

/** After a change of the board: its active chart's series, when it is not current, is added to the tabs and becomes current. */
export function followWorldBoard(data: WorldData | null, view: WorldView, board: BlockBoard): WorldStep | null {
  const item = activeChart(board).item;
  if (!data || item === null || item === view.current || !seriesOf(data, item)) return null;
  const tabs = openWorldTab(view.tabs, item, board);
  return { view: { ...view, current: item, tabs }, slide: entranceDirection(tabs, view.current, item), board: null };
}

const sameList = (a: readonly string[], b: readonly string[]) => a.length === b.length && a.every((v, i) => v === b[i]);

/** The view made consistent with the answer: a known topic, valid tabs and a valid current item among them. */
export function reconcileWorldView(data: WorldData, view: WorldView, board: BlockBoard): { view: WorldView; board: BlockBoard | null } {
  const ids = new Set(data.series.map((s) => s.id));
  const valid = (id: string) => isCalendar(id) || ids.has(id);
  const topic = worldTopics(data).includes(view.topic) ? view.topic : allTopic;
  const kept = view.tabs.filter(valid);
  const current = valid(view.current) ? view.current : (kept[0] ?? data.series[0]?.id ?? "");
  const tabs = openWorldTab(kept, current, board);
  const empty = activeChart(board).item === null;
  const shown = current !== view.current && ids.has(current) && empty ? setChart(board, activeChart(board).id, { item: current }) : null;
  const next = { current, topic, tabs: sameList(tabs, view.tabs) ? view.tabs : tabs };
  const same = next.current === view.current && next.topic === view.topic && next.tabs === view.tabs;
  return { view: same ? view : next, board: shown };
}

/** The series on screen: none for the Calendar, else the current series or the first. */
export function shownWorldSeries(data: WorldData, current: string): WorldSeries | null {
  if (isCalendar(current)) return null;
  return seriesOf(data, current) ?? data.series[0] ?? null;
}

/** The last percent change, or the last change where there is none. */
export const directoryChange = (series: WorldSeries): number | null => series.figures.changePct ?? series.figures.change;

/** The series of the topic that match the search, in the sort's order. */
export function worldDirectoryRows(data: WorldData, topic: string, search: string, sort: DirectorySort): WorldSeries[] {
  if (isCalendar(topic)) return [];
  const kept = data.series.filter((s) => (topic === allTopic || s.topic === topic) && matchesWorldQuery(s, search));
  return sortRows(kept, sort, (s, key) => (key === "last" ? s.figures.last.value : directoryChange(s)));
}

/** A topic's count: every series for "All", the events for the Calendar, else the topic's series. */
export function topicCount(data: WorldData, topic: string): number {
  if (topic === allTopic) return data.series.length;
  if (isCalendar(topic)) return data.events.length;
  return data.series.filter((s) => s.topic === topic).length;
}

const minuteText = (time: number) => `${utcMinute(time)} UTC`;

/** The notice of a failed update while a copy is shown. */
export const updateNotice = (data: WorldData, error: string): string =>
  `World data could not be updated, showing the copy downloaded ${minuteText(data.fetchedAt)}. ${error}`;

/** One line for the sources that did not pass their checks, or null when all did. */
export function sourcesNotice(data: WorldData): string | null {
  const failing = data.sources.filter((s) => s.status !== "ok");
  if (failing.length === 0) return null;
  return failing.map((s) => `${s.name}: ${s.status === "stale" ? "showing the last data that passed every check" : "no data yet"}`).join(" · ");
}

/** The host named in the attribution text "VELMAR World data ({host}), …". */
export function snapshotHost(data: Pick<WorldData, "source">): string {
  return /\(([^()]+)\)/.exec(data.source)?.[1] ?? "the World data service";
}

/** The Refresh button's tooltip: when the next check can run, or where it will ask. */
export function refreshTooltip(data: WorldData, waitUntil: number | null): string {
  if (waitUntil !== null)
    return `Checked ${minuteText(data.fetchedAt)}. The snapshot changes twice a day, so the next check can run from ${minuteText(waitUntil)}`;
  return `Check ${snapshotHost(data)} for a newer snapshot`;
}

/** The answer's attribution, each source with its licence, and what the values are for. */
export function attributionLine(data: WorldData): string {
  const sources = data.sources.map((s) => `${s.name}, ${s.license}`).join(" · ");
  return `${data.source}. ${sources}. Shown for reading only, backtests do not use these values yet.`;
}

export const checkedTooltip = "When VELMAR last confirmed this is the newest snapshot. It checks again every hour while World data is open";

import { useEffect, useMemo, useState, type CSSProperties, type DragEvent, type KeyboardEvent } from "react";
import { rejectionText } from "../../shell/ipc/transport";
import { boardDrag, marketItemType } from "../board/boardDrag";
import { marketApi } from "../marketApi";
import { directionOf, formatPrice, formatSignedPercent } from "../marketFormat";
import type { MarketPair, Ticker } from "../marketTypes";
import { ChoiceGroup } from "../widgets/ChoiceGroup";
import { DirectorySortHeader } from "./DirectorySortHeader";
import { breadthOf, directoryRows, enterSymbol, groupLabel, groupsOf, maxSearch, ALL_GROUPS } from "./pairsDirectory";
import { useDirectorySort } from "./useDirectorySort";
import "./PairsDirectory.css";

export const PAIRS_SORT_KEY = "velmar.market.pairs.sort.v1";

export interface PairsDirectoryProps {
  selected: string;
  tickers: Readonly<Record<string, Ticker>>;
  /** The last ticker poll failed for a listed pair. */
  paused: boolean;
  onSelect: (symbol: string) => void;
  /** Rows can be dragged onto the block board. */
  draggable?: boolean;
  /** The header moves the whole list to another side of the blocks. */
  movable?: boolean;
}

const startsOn = (e: DragEvent, selector: string) => e.target instanceof Element && e.target.closest(selector) !== null;

function startItemDrag(e: DragEvent, symbol: string) {
  e.dataTransfer.effectAllowed = "copyMove";
  e.dataTransfer.setData(marketItemType, symbol);
  boardDrag.start({ kind: "item", item: symbol });
}

/** The "Markets" list: the catalog pairs with their quotes, search, group filter, sort and a way to open any spot pair. */
export function PairsDirectory({ selected, tickers, paused, onSelect, draggable = false, movable = false }: PairsDirectoryProps) {
  const [pairs, setPairs] = useState<MarketPair[]>([]);
  const [error, setError] = useState<string | null>(null);
  const [retry, setRetry] = useState(0);
  const [search, setSearch] = useState("");
  const [group, setGroup] = useState(ALL_GROUPS);
  const [sort, toggleSort] = useDirectorySort(PAIRS_SORT_KEY);

  useEffect(() => {
    let live = true;
    setError(null);
    marketApi.pairs().then(
      (answer) => live && setPairs(answer),
      (reason: unknown) => live && setError(rejectionText(reason)),
    );
    return () => {
      live = false;
    };
  }, [retry]);

  const groups = useMemo(() => groupsOf(pairs), [pairs]);
  const visible = useMemo(() => directoryRows(pairs, search, group, sort, tickers), [pairs, search, group, sort, tickers]);
  const breadth = useMemo(() => breadthOf(pairs, tickers), [pairs, tickers]);

  const onSearchKey = (e: KeyboardEvent<HTMLInputElement>) => {
    if (e.key !== "Enter") return;
    const symbol = enterSymbol(visible, search);
    if (symbol) onSelect(symbol);
  };

  const dockDrag = (e: DragEvent) => {
    if (startsOn(e, "button, input, a")) {
      e.preventDefault();
      return;
    }
    e.dataTransfer.effectAllowed = "move";
    e.dataTransfer.setData("text/plain", "dock");
    boardDrag.start({ kind: "dock" });
  };

  let list;
  if (error !== null) {
    list = (
      <div className="pairs-state" role="alert">
        <span>Pairs unavailable: {error}</span>
        <button type="button" className="pairs-retry" onClick={() => setRetry((n) => n + 1)}>
          Retry
        </button>
      </div>
    );
  } else if (pairs.length === 0) {
    list = <div className="pairs-state">Loading pairs…</div>;
  } else {
    list = (
      <>
        {visible.rows.map((pair, i) => {
          const ticker = tickers[pair.symbol];
          const isSelected = pair.symbol === selected;
          const position = ticker?.rangePositionPct;
          return (
            <button
              key={pair.symbol}
              type="button"
              className={`pairs-row${isSelected ? " is-selected" : ""}`}
              style={{ "--row-delay": `${i * 18}ms` } as CSSProperties}
              aria-pressed={isSelected}
              aria-label={`${pair.symbol} · ${pair.name}`}
              title={`${pair.name} · ${pair.group} · quoted in ${pair.quoteCurrency}`}
              draggable={draggable}
              onDragStart={draggable ? (e) => startItemDrag(e, pair.symbol) : undefined}
              onDragEnd={draggable ? boardDrag.end : undefined}
              onClick={() => onSelect(pair.symbol)}
            >
              <span className="pairs-name">
                <strong>{pair.symbol}</strong>
                <span>{pair.name}</span>
              </span>
              <span className="pairs-last">
                <span>{formatPrice(ticker?.last)}</span>
                {typeof position === "number" && Number.isFinite(position) && (
                  <span className="pairs-range" aria-hidden="true">
                    <span style={{ left: `${Math.min(100, Math.max(0, position))}%` }} />
                  </span>
                )}
              </span>
              <span className={`pairs-change is-${directionOf(ticker?.changePct)}`}>{ticker ? formatSignedPercent(ticker.changePct) : ""}</span>
            </button>
          );
        })}
        {visible.open && (
          <button
            type="button"
            className="pairs-row is-open-row"
            aria-label={`Open ${visible.open}`}
            draggable={draggable}
            onDragStart={draggable ? (e) => startItemDrag(e, visible.open!) : undefined}
            onDragEnd={draggable ? boardDrag.end : undefined}
            onClick={() => onSelect(visible.open!)}
          >
            <span className="pairs-name">
              <strong>{visible.open}</strong>
              <span>Open this Binance spot pair</span>
            </span>
          </button>
        )}
        {visible.rows.length === 0 && !visible.open && <div className="pairs-state">No matching pairs. Type a spot pair such as AVAXUSDT.</div>}
      </>
    );
  }

  return (
    <aside className="pairs-directory" data-morph="dir" aria-label="Markets">
      <header
        className={`pairs-header${movable ? " is-movable" : ""}`}
        title={movable ? "Drag to move this list above or below the blocks" : undefined}
        draggable={movable}
        onDragStart={movable ? dockDrag : undefined}
        onDragEnd={movable ? boardDrag.end : undefined}
      >
        <h2 className="pairs-title terminal-title">Markets</h2>
        {paused && <span className="pairs-paused">Quotes paused</span>}
        <span className="pairs-count">{pairs.length} pairs</span>
      </header>
      {breadth && (
        <div className="pairs-breadth" title="Listed pairs up and down over 24 hours">
          <span className="is-up">{breadth.up} up</span>
          <span className="pairs-breadth-bar" aria-hidden="true">
            <span style={{ width: `${breadth.upPct}%` }} />
          </span>
          <span className="is-down">{breadth.down} down</span>
        </div>
      )}
      <input
        className="pairs-search"
        type="search"
        aria-label="Search markets"
        placeholder="Search, for example gold"
        spellCheck={false}
        maxLength={maxSearch}
        value={search}
        onChange={(e) => setSearch(e.target.value.slice(0, maxSearch))}
        onKeyDown={onSearchKey}
      />
      <ChoiceGroup label="Group" className="pairs-groups" choices={groups.map((g) => ({ value: g, label: groupLabel(g) }))} value={group} onChange={setGroup} />
      <DirectorySortHeader name="Pair" lastLabel="Last" changeLabel="24h" sort={sort} onToggle={toggleSort} className="pairs-columns" />
      <div className="pairs-list" role="group" aria-label="Market symbols">
        {list}
      </div>
    </aside>
  );
}

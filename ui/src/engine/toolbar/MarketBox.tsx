import { useEffect, useId, useMemo, useRef, useState } from "react";
import type { DatasetManifest } from "../../api/engineCommands";
import { isoDay } from "../engineDays";
import { intervalName } from "../runLimits";
import { groupedNumber } from "../runFormat";
import { catalogPair, marketOptions, pairTag, sinceText, YOUR_DATA, type MarketOption } from "../comparison/pairCatalog";
import { cleanPair } from "./comparePairs";
import { useAnchoredPopup } from "../../shared/useAnchoredPopup";

export interface MarketBoxProps {
  symbol: string;
  dataset: DatasetManifest | undefined;
  datasets: readonly DatasetManifest[];
  disabled: boolean;
  onPair: (symbol: string) => void;
  onDataset: (id: string) => void;
  onImport: () => void;
}

interface Typing {
  text: string | null;
  open: boolean;
  active: number;
  navigated: boolean;
}

const closed: Typing = { text: null, open: false, active: 0, navigated: false };

function OptionContent({ option }: { option: MarketOption }) {
  if (option.kind === "pair") {
    const { pair } = option;
    return (
      <>
        <b>{pair.symbol}</b> <span className="mb-name">({pair.name})</span>
        {pair.since && <span className="mb-since">Data since {sinceText(pair.since)}</span>}
      </>
    );
  }
  const d = option.dataset;
  const facts = [intervalName(d.spec.intervalSeconds), `${isoDay(d.firstTimestamp)} → ${isoDay(d.lastTimestamp)}`, d.fileName];
  return (
    <>
      <b>{d.spec.symbol}</b> <span className="mb-name">{facts.join(" · ")}</span>
    </>
  );
}

/** The market combobox: the built-in pairs and the user's datasets, searched by name or symbol. */
export function MarketBox({ symbol, dataset, datasets, disabled, onPair, onDataset, onImport }: MarketBoxProps) {
  const [typing, setTyping] = useState<Typing>(closed);
  const box = useRef<HTMLDivElement>(null);
  const list = useRef<HTMLUListElement>(null);
  const field = useRef<HTMLDivElement>(null);
  const popup = useRef<HTMLDivElement>(null);
  useAnchoredPopup(field, popup, typing.open);
  const id = useId();
  const query = typing.text ?? "";
  const options = useMemo(() => (typing.open ? marketOptions(query, datasets) : []), [typing.open, query, datasets]);
  const active = Math.min(typing.active, options.length - 1);
  const cleaned = cleanPair(query);

  useEffect(() => {
    if (!typing.open) return;
    const onDown = (e: PointerEvent) => {
      if (!box.current?.contains(e.target as Node)) setTyping(closed);
    };
    document.addEventListener("pointerdown", onDown, true);
    return () => document.removeEventListener("pointerdown", onDown, true);
  }, [typing.open]);

  useEffect(() => {
    if (typing.navigated) list.current?.querySelector(".is-active")?.scrollIntoView({ block: "nearest" });
  }, [typing.navigated, active]);

  const choose = (option: MarketOption | undefined) => {
    setTyping(closed);
    if (!option) return;
    if (option.kind === "pair") onPair(option.pair.symbol);
    else onDataset(option.dataset.id);
  };
  const isSelected = (o: MarketOption) =>
    o.kind === "pair" ? !dataset && o.pair.symbol === symbol : o.dataset.id === dataset?.id;

  const tag = typing.text !== null ? null : dataset ? { text: YOUR_DATA, title: `${dataset.fileName} · ${groupedNumber(dataset.rows)} candles` } : pairTag(symbol);
  const shownText = typing.text ?? dataset?.spec.symbol ?? symbol;
  const optionId = (i: number) => `${id}-option-${i}`;

  return (
    <div className="market-box" ref={box}>
      <label className="mb-label" htmlFor={`${id}-input`}>
        Market
      </label>
      <div className="mb-field" ref={field}>
        {/* The input takes the width of its text, so a long name is not hidden behind the tag. */}
        <span className="mb-size" data-text={shownText}>
        <input
          id={`${id}-input`}
          role="combobox"
          aria-expanded={typing.open}
          aria-controls={`${id}-list`}
          aria-autocomplete="list"
          aria-activedescendant={typing.open && active >= 0 ? optionId(active) : undefined}
          maxLength={40}
          size={1}
          placeholder="BTCUSDT"
          spellCheck={false}
          autoComplete="off"
          disabled={disabled}
          value={shownText}
          onFocus={(e) => e.currentTarget.select()}
          onClick={() => !typing.open && setTyping({ ...closed, open: true })}
          onChange={(e) => {
            const text = e.target.value;
            setTyping({ text, open: true, active: 0, navigated: false });
            onPair(cleanPair(text));
          }}
          onKeyDown={(e) => {
            switch (e.key) {
              case "ArrowDown":
                e.preventDefault();
                setTyping((t) =>
                  t.open && t.navigated
                    ? { ...t, active: Math.min(t.active + 1, options.length - 1) }
                    : { ...t, open: true, navigated: true, active: t.open ? t.active : 0 },
                );
                break;
              case "ArrowUp":
                e.preventDefault();
                setTyping((t) => ({ ...t, active: Math.max(0, t.active - 1), navigated: true }));
                break;
              case "Enter": {
                e.preventDefault();
                const typedOther = typing.text !== null && catalogPair(cleaned) === undefined;
                if (typing.open && (typing.navigated || typedOther)) choose(options[active]);
                else setTyping(closed);
                break;
              }
              case "Escape":
                if (!typing.open) return;
                e.stopPropagation();
                setTyping(closed);
                break;
            }
          }}
        />
        </span>
        {tag && (
          <span className="mb-tag" title={tag.title}>
            {tag.text}
          </span>
        )}
      </div>
      {typing.open && (
        <div className="mb-popup" ref={popup}>
          <ul className="mb-list" id={`${id}-list`} role="listbox" aria-label="Markets" ref={list}>
            {options.map((o, i) => [
              o.heading && (
                <li key={`h-${o.heading}`} className="mb-heading" role="presentation">
                  {o.heading}
                </li>
              ),
              <li
                key={o.key}
                id={optionId(i)}
                role="option"
                aria-selected={isSelected(o)}
                className={`mb-option${i === active ? " is-active" : ""}${isSelected(o) ? " is-selected" : ""}`}
                onPointerMove={() => i !== active && setTyping((t) => ({ ...t, active: i }))}
                onPointerDown={(e) => e.preventDefault()}
                onClick={() => choose(o)}
              >
                <OptionContent option={o} />
              </li>,
            ])}
          </ul>
          {options.length === 0 && (
            <p className="mb-empty">
              {cleaned.length >= 5 ? `Press Enter to use ${cleaned}` : "No market matches. Type a pair such as AVAXUSDT."}
            </p>
          )}
          <button
            type="button"
            className="mb-import"
            onClick={() => {
              setTyping(closed);
              onImport();
            }}
          >
            Import a CSV file…
          </button>
        </div>
      )}
    </div>
  );
}

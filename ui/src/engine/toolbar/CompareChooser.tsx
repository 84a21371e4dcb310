import { useState } from "react";
import { addPair, compareButtons, MAX_COMPARED, togglePair } from "./comparePairs";

export interface CompareChooserProps {
  pairs: string[];
  onPairs: (pairs: string[]) => void;
  interval: string;
  from: string;
  to: string;
  working: boolean;
  comparing: boolean;
  canRun: boolean;
  canCompare: boolean;
  onCompare: () => void;
}

/** The markets to compare, a field for others, and the compare button. */
export function CompareChooser({ pairs, onPairs, interval, from, to, working, comparing, canRun, canCompare, onCompare }: CompareChooserProps) {
  const [text, setText] = useState("");
  const full = pairs.length >= MAX_COMPARED;
  const title = !canCompare
    ? "A signals file belongs to one market. Compare markets works with a canvas strategy."
    : pairs.length < 2
      ? "Choose at least two markets"
      : undefined;
  return (
    <>
      <div className="tb-compare-pairs" role="group" aria-label="Markets to compare">
        {compareButtons(pairs).map((b) => (
          <button
            key={b.symbol}
            type="button"
            className="tb-chip"
            aria-pressed={b.pressed}
            disabled={working || b.full}
            onClick={() => onPairs(togglePair(pairs, b.symbol))}
          >
            {b.symbol}
          </button>
        ))}
      </div>
      <form
        className="tb-compare-add"
        onSubmit={(e) => {
          e.preventDefault();
          onPairs(addPair(pairs, text));
          setText("");
        }}
      >
        <input
          name="pair"
          aria-label="Add a pair to compare"
          placeholder="Another pair, for example AVAXUSDT"
          maxLength={20}
          spellCheck={false}
          autoComplete="off"
          value={text}
          disabled={working || full}
          onChange={(e) => setText(e.target.value)}
        />
        <button type="submit" className="ui-button" disabled={working || full}>
          Add
        </button>
      </form>
      <p className="tb-hint">
        Up to 6 markets, each on {interval} candles from {from} to {to}, with the costs and out-of-sample share of this
        toolbar. Missing markets are downloaded first.
      </p>
      <button
        type="button"
        className="tb-run"
        title={title}
        disabled={working || !canRun || !canCompare || pairs.length < 2}
        onClick={onCompare}
      >
        <span aria-hidden="true">▶</span> {comparing ? "Comparing…" : `Compare ${pairs.length} markets`}
      </button>
    </>
  );
}

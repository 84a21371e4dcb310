import { ChartMenu } from "./ChartMenu";
import { maxComparedPairs } from "./chartPrefs";
import type { CompareState } from "./useCompareState";
import { usePairsOnce } from "./usePairsOnce";

export interface CompareMenuProps {
  /** The chart's own pair, not offered. */
  symbol: string;
  state: CompareState;
}

/** Other pairs to draw over the chart, up to three, with the failures of their loads. */
export function CompareMenu({ symbol, state }: CompareMenuProps) {
  const pairs = usePairsOnce();
  const { symbols, setSymbols, lines, comparing } = state;
  return (
    <ChartMenu
      label={comparing ? `Compare ${symbols.length}` : "Compare"}
      title="Draw other pairs over this chart in percent, from the first moment on screen"
      name="Compare"
      on={comparing}
      content={() => (
        <>
          <div className="chart-menu-checks" role="group" aria-label="Pairs to compare">
            {pairs
              .filter((p) => p.symbol !== symbol)
              .map((p) => {
                const place = symbols.indexOf(p.symbol);
                const ticked = place >= 0;
                return (
                  <label key={p.symbol} className="chart-menu-check" title={p.name}>
                    <input
                      type="checkbox"
                      checked={ticked}
                      disabled={!ticked && symbols.length >= maxComparedPairs}
                      onChange={() => setSymbols(ticked ? symbols.filter((s) => s !== p.symbol) : [...symbols, p.symbol])}
                    />
                    <span>{p.symbol}</span>
                    {ticked && <span className={`chart-menu-swatch cmp-c${place}`} aria-hidden="true" />}
                  </label>
                );
              })}
          </div>
          {lines
            .filter((line) => line.error !== null)
            .map((line) => (
              <p key={line.symbol} className="chart-menu-error" role="alert">
                {line.symbol}: {line.error}
              </p>
            ))}
          <p className="chart-menu-note">
            Up to {maxComparedPairs} pairs. Each line starts where this pair is at the first moment both have on screen, so the percent
            scale reads both changes.
          </p>
        </>
      )}
    />
  );
}

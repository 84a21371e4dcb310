import type { SignalsRunInput } from "../../api/engineCommands";
import type { StrategyMode } from "../view/engineStatus";
import { FileButton } from "../view/FileButton";
import type { ChosenFile } from "../view/fileText";

export interface StrategySourceSwitchProps {
  mode: StrategyMode;
  onMode: (mode: StrategyMode) => void;
  signals: SignalsRunInput | null;
  error: string | null;
  disabled: boolean;
  onFile: (file: ChosenFile) => void;
}

const EXAMPLE = ["time,entry:rsi_below_10,entry:above_sma200,exit:close_above_sma5", "2024-01-03 00:00,1,1,0", "2024-01-04 00:00,0,1,1"];

/** Whether the strategy is the canvas graph or a signals file made elsewhere. */
export function StrategySourceSwitch({ mode, onMode, signals, error, disabled, onFile }: StrategySourceSwitchProps) {
  return (
    <div className="strategy-source">
      <div className="ss-row" role="group" aria-label="Strategy source">
        <span className="ss-label">Strategy</span>
        <span className="ss-toggle">
          <button type="button" aria-pressed={mode === "canvas"} disabled={disabled} onClick={() => onMode("canvas")}>
            Canvas
          </button>
          <button
            type="button"
            aria-pressed={mode === "signals"}
            disabled={disabled}
            title="A strategy built elsewhere, as one column per rule"
            onClick={() => onMode("signals")}
          >
            Signals file
          </button>
        </span>
        {mode === "signals" && (
          <>
            <FileButton className="ui-button" inputLabel="Signals file" disabled={disabled} onFile={onFile}>
              {signals ? "Change file" : "Choose file"}
            </FileButton>
            <span className="ss-file">{signals?.fileName ?? "No file chosen"}</span>
            <details className="ss-format">
              <summary>Format</summary>
              <p>
                A time column and one column per rule. Entry rules start with entry: and exit rules with exit:. VELMAR buys
                at the next open when every entry rule is 1 and sells when any exit rule is 1. Ablation removes one rule at a
                time.
              </p>
              <pre>{EXAMPLE.join("\n")}</pre>
              <p>
                Each time is the open time of a candle of the chosen market, in UTC. An empty cell means the rule did not know
                yet. VELMAR cannot check that the signals use only past data.
              </p>
            </details>
          </>
        )}
      </div>
      {error && (
        <p className="csv-run-error" role="alert">
          {error}
        </p>
      )}
    </div>
  );
}

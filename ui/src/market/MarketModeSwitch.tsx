import { useSyncExternalStore } from "react";
import { flushSync } from "react-dom";
import { modeStore, type MarketMode } from "./catalog/marketMode";
import { morph } from "./morph";
import { ChoiceGroup } from "./widgets/ChoiceGroup";
import "./widgets/widgets.css";

const modes: readonly { value: MarketMode; label: string }[] = [
  { value: "pairs", label: "Pairs" },
  { value: "world", label: "World data" },
];

/** The title bar's switch between the Pairs and World data views of the Market workspace. */
export function MarketModeSwitch() {
  const mode = useSyncExternalStore(modeStore.subscribe, modeStore.get);
  return (
    <ChoiceGroup
      label="Market view"
      className="market-mode-switch"
      choices={modes}
      value={mode}
      onChange={(next) => {
        // The view transition snapshots the page right after the change: render it at once.
        if (next !== mode) morph(() => flushSync(() => modeStore.set(next)));
      }}
    />
  );
}

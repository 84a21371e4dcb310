// The market mode, pairs or World data, stored as plain text.
import { readText, writeText } from "../../shell/storage";
import { storedValue, type StoredValue } from "../storedValue";

export type MarketMode = "pairs" | "world";

export const MODE_KEY = "velmar.market.mode.v1";

/** "world" only for exactly that text; anything else, or unreadable storage, is pairs. */
export const readMode = (text: string | null): MarketMode => (text === "world" ? "world" : "pairs");

export type ModeStore = StoredValue<MarketMode>;

export const createModeStore = (key = MODE_KEY): ModeStore =>
  storedValue(
    () => readMode(readText(key)),
    (mode) => writeText(key, mode),
  );

export const modeStore = createModeStore();

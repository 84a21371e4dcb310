// The side on which a mode's market list is docked, stored as plain text; nothing means the theme's default.
import { readText, writeText } from "../../shell/storage";
import { removeStored } from "../removeStored";
import { storedValue, type StoredValue } from "../storedValue";
import { dockSides, type DockSide } from "../themeFrames";
import type { MarketMode } from "./marketMode";

/** `set` stores the side, or removes the key for none; nothing happens when it is already the side. */
export type DockStore = StoredValue<DockSide | null>;

export const readDockSide = (text: string | null): DockSide | null => dockSides.find((s) => s === text) ?? null;

export const createDockStore = (key: string): DockStore =>
  storedValue(
    () => readDockSide(readText(key)),
    (side) => (side ? writeText(key, side) : removeStored(key)),
  );

export const pairsDockStore = createDockStore("velmar.market.dock.pairs.v1");
export const worldDockStore = createDockStore("velmar.market.dock.world.v1");
export const dockStoreOf = (mode: MarketMode): DockStore => (mode === "pairs" ? pairsDockStore : worldDockStore);

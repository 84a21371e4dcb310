import { createContext } from "react";
import { STANDARD_PRESET, type AppearancePreset } from "./appearance";
import type { CanvasCatalog } from "./catalogView";

/** What every node view of one canvas reads: the catalog and the node look of the theme. */
export interface NodeViewContext {
  catalog: CanvasCatalog | null;
  preset: AppearancePreset;
}

export const NodeViewContext = createContext<NodeViewContext>({ catalog: null, preset: STANDARD_PRESET });

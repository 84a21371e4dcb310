import { createContext } from "react";
import { STANDARD_PRESET, type AppearancePreset } from "./appearance";
import type { CanvasCatalog } from "./catalogView";
import { cablePortsByNode, type CablePorts } from "./graphMapping";

/**
 * What every node view of one canvas reads: the catalog, the node look of the theme and the ports
 * each node's cables use. Read from here rather than from the editor's store, a node view does no
 * work while the view pans.
 */
export interface NodeViewContext {
  catalog: CanvasCatalog | null;
  preset: AppearancePreset;
  ports: (nodeId: string) => CablePorts;
  /** Whether the view is zoomed out too far to read a node: nodes show their far face. */
  far: boolean;
}

export const NodeViewContext = createContext<NodeViewContext>({ catalog: null, preset: STANDARD_PRESET, ports: cablePortsByNode([]), far: false });

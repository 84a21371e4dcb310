import { createContext, useContext, type DragEvent } from "react";
import type { Zone } from "./blockBoard";

/** What the board tells a leaf's frame about its place on the board. */
export interface LeafFrame {
  id: string;
  kind: "chart" | "block";
  /** The active chart of a board with more than one chart. */
  active: boolean;
  closable: boolean;
  /** The zone a drop here would use, while a drag proposes one. */
  indicator: Zone | null;
  close: () => void;
  activate: () => void;
  /** Starts the drag of this leaf from its title. */
  dragStart: (e: DragEvent<HTMLElement>, frame: HTMLElement | null) => void;
}

export const LeafFrameContext = createContext<LeafFrame | null>(null);

export const useLeafFrame = (): LeafFrame | null => useContext(LeafFrameContext);

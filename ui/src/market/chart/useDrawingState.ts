import { useEffect, useReducer, useState } from "react";
import { createDrawingState, type DrawingStateModel } from "./chartDrawings";

/** The chart's drawing state over the pair's drawings; a new pair key reads them again. */
export function useDrawingState(pairKey: string | null): DrawingStateModel {
  const [drawings] = useState(() => createDrawingState(pairKey));
  const [, changed] = useReducer((n: number) => n + 1, 0);
  useEffect(() => drawings.subscribe(changed), [drawings]);
  drawings.setKey(pairKey);
  return drawings;
}

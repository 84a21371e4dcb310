import { useRef } from "react";

/** The list held before when it has the same items, so a caller that rebuilds an equal list each render does not restart the work that depends on it. */
export function useStableList<T>(list: readonly T[]): readonly T[] {
  const held = useRef(list);
  const before = held.current;
  if (before !== list && (before.length !== list.length || list.some((item, i) => item !== before[i]))) held.current = list;
  return held.current;
}

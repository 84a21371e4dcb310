import { useSyncExternalStore } from "react";
import { commandRegistry } from "../commands/commandRegistry";

/** Re-renders the caller whenever the command registry changes. */
export function useRegistryRevision(): number {
  return useSyncExternalStore(commandRegistry.subscribe, commandRegistry.getSnapshot);
}

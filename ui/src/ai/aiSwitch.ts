// The owner's AI-control switch in browser storage, applied again at every start.
import { readJson, writeJson } from "../shell/storage";
import { isObject } from "./toolArguments";

export const AI_SWITCH_KEY = "velmar.ai.v1";

/** On only when the stored object's `enabled` is exactly true. */
export function readAiSwitch(): boolean {
  const stored = readJson(AI_SWITCH_KEY);
  return isObject(stored) && stored.enabled === true;
}

export function writeAiSwitch(enabled: boolean): void {
  writeJson(AI_SWITCH_KEY, { formatVersion: 1, enabled });
}

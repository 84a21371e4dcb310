import { chordOf, type KeyPress } from "../commands/chord";

const RELOAD_CHORDS = new Set(["ctrl+r", "f5"]);

/** Loads the page again: the context menu's Refresh, and Ctrl+R and F5 (the web view has no reload key of its own). */
export function reloadPage(): void {
  window.location.reload();
}

/** Ctrl+R or F5 alone, wherever the focus is. */
export function isReloadKey(e: KeyPress): boolean {
  return RELOAD_CHORDS.has(chordOf(e)?.toLowerCase() ?? "");
}

/** Removes a browser storage key; a failure is ignored, as every storage failure of the page is. */
export function removeStored(key: string): void {
  try {
    globalThis.localStorage?.removeItem(key);
  } catch {
    // Storage unavailable: nothing was stored either.
  }
}

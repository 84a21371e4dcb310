// Browser storage that never throws: a read failure reads as absent, a write failure is ignored.

export function readText(key: string): string | null {
  try {
    return globalThis.localStorage?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

export function writeText(key: string, value: string): void {
  try {
    globalThis.localStorage?.setItem(key, value);
  } catch {
    // Storage full or unavailable: the page goes on with its state in memory.
  }
}

/** The stored JSON value, or undefined when it is absent or not JSON. */
export function readJson(key: string): unknown {
  const text = readText(key);
  if (text === null || text === "") return undefined;
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
}

export function writeJson(key: string, value: unknown): void {
  writeText(key, JSON.stringify(value));
}

/** The object when it is a JSON object with formatVersion 1, else null. */
export function versionOne(value: unknown): Record<string, unknown> | null {
  if (typeof value !== "object" || value === null || Array.isArray(value)) return null;
  const record = value as Record<string, unknown>;
  return record.formatVersion === 1 ? record : null;
}

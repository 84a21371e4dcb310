// A browser storage stand-in for tests without a DOM.
export function installMemoryStorage(initial: Record<string, string> = {}): Map<string, string> {
  const data = new Map(Object.entries(initial));
  const storage = {
    getItem: (k: string) => data.get(k) ?? null,
    setItem: (k: string, v: string) => void data.set(k, String(v)),
    removeItem: (k: string) => void data.delete(k),
    clear: () => data.clear(),
    key: (i: number) => [...data.keys()][i] ?? null,
    get length() {
      return data.size;
    },
  };
  Object.defineProperty(globalThis, "localStorage", { value: storage, configurable: true, writable: true });
  return data;
}

/** Storage whose every access throws, as a disabled or full storage does. */
export function installBrokenStorage(): void {
  const fail = () => {
    throw new Error("storage unavailable");
  };
  const storage = { getItem: fail, setItem: fail, removeItem: fail, clear: fail, key: fail, length: 0 };
  Object.defineProperty(globalThis, "localStorage", { value: storage, configurable: true, writable: true });
}

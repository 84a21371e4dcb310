// A value kept in browser storage with subscribers: read once, written and announced on each change.

export interface StoredValue<T> {
  get(): T;
  /** Writes and announces the value when it differs from the current one. */
  set(value: T): void;
  subscribe(listener: () => void): () => void;
}

export function storedValue<T>(read: () => T, write: (value: T) => void): StoredValue<T> {
  let current = read();
  const listeners = new Set<() => void>();
  return {
    get: () => current,
    set(value) {
      if (Object.is(value, current)) return;
      current = value;
      write(value);
      for (const listener of [...listeners]) listener();
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => void listeners.delete(listener);
    },
  };
}

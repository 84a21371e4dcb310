// Telling a set of listeners of a value, each on its own.
//
//   const listeners = new Set<Listener<number>>();
//   announce(listeners, 7);
export type Listener<T> = (value: T) => void;

/** Calls each listener; one that throws is reported apart and does not stop the others or the caller. */
export function announce<T>(listeners: Iterable<Listener<T>>, value: T): void {
  for (const listener of [...listeners]) {
    try {
      listener(value);
    } catch (error) {
      setTimeout(() => {
        throw error;
      });
    }
  }
}

// The crosshair that the page's charts share: the chart the pointer is over and the candle open
// time under it. Another chart draws a vertical line at that time.

export interface CrosshairValue {
  source: string;
  time: number;
}

export interface CrosshairSync {
  get(): CrosshairValue | null;
  /** Stores the value and tells every subscriber, unless it equals the current one. */
  set(value: CrosshairValue): void;
  /** Clears the slot when `source` holds it. */
  leave(source: string): void;
  subscribe(listener: () => void): () => void;
  /** The slot's time while another chart holds it, else null. */
  syncedTime(ownSource: string): number | null;
}

export function createCrosshairSync(): CrosshairSync {
  let current: CrosshairValue | null = null;
  const listeners = new Set<() => void>();
  const notify = () => {
    for (const listener of [...listeners]) listener();
  };
  return {
    get: () => current,
    set(value) {
      if (current && current.source === value.source && current.time === value.time) return;
      current = { source: value.source, time: value.time };
      notify();
    },
    leave(source) {
      if (current?.source !== source) return;
      current = null;
      notify();
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => void listeners.delete(listener);
    },
    syncedTime: (ownSource) => (current && current.source !== ownSource ? current.time : null),
  };
}

/** The page's one crosshair slot. */
export const crosshairSync = createCrosshairSync();

export const syncedTime = (ownSource: string): number | null => crosshairSync.syncedTime(ownSource);

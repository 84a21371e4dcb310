import { useCallback, useEffect, useRef, useState } from "react";
import { rejectionText } from "../shell/ipc/transport";
import type { WorldData } from "./worldData";
import { isStale, worldDataLoader, type WorldDataLoader } from "./worldDataModel";

/** How often a mounted workspace looks at the kept copy. */
export const checkEveryMs = 300_000;
/** The wait for the next check ends this long after its time. */
const waitSlackMs = 50;

export interface WorldDataState {
  data: WorldData | null;
  /** A load failed while no copy was kept. */
  loadError: string | null;
  /** A load failed while a copy was kept, which stays on screen. */
  updateError: string | null;
  busy: boolean;
  /** The answer's nextCheckAt while it still stands: Refresh waits until then. */
  waitUntil: number | null;
  /** Loads unless a load is running; a second load asked for meanwhile is dropped. */
  load(refresh: boolean): void;
}

/** When the workspace asks the core for World data, and with which `refresh`. */
export function useWorldData(loader: WorldDataLoader = worldDataLoader): WorldDataState {
  const [data, setData] = useState<WorldData | null>(() => loader.kept());
  const [loadError, setLoadError] = useState<string | null>(null);
  const [updateError, setUpdateError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [clock, setClock] = useState(() => Date.now());
  const inFlight = useRef(false);
  const mounted = useRef(true);

  const load = useCallback(
    (refresh: boolean) => {
      if (inFlight.current) return;
      inFlight.current = true;
      setBusy(true);
      setLoadError(null);
      loader.load(refresh).then(
        (answer) => {
          if (!mounted.current) return;
          setClock(Date.now());
          setData(answer);
          setUpdateError(null);
        },
        (reason: unknown) => {
          if (!mounted.current) return;
          const text = rejectionText(reason);
          if (loader.kept()) setUpdateError(text);
          else setLoadError(text);
        },
      ).finally(() => {
        inFlight.current = false;
        if (mounted.current) setBusy(false);
      });
    },
    [loader],
  );

  useEffect(() => {
    mounted.current = true;
    if (!loader.kept()) load(false);
    const timer = setInterval(() => {
      const kept = loader.kept();
      if (!kept) load(false);
      else if (isStale(kept, Date.now())) load(true);
    }, checkEveryMs);
    return () => {
      mounted.current = false;
      clearInterval(timer);
    };
  }, [loader, load]);

  // A new answer that is already stale is refreshed at once, unless the last refresh failed.
  const fetchedAt = data?.fetchedAt;
  const digest = data?.sha256;
  const updateFailed = updateError !== null;
  useEffect(() => {
    if (fetchedAt !== undefined && !updateFailed && isStale({ fetchedAt }, Date.now())) load(true);
    // Only a changed answer asks again: a failed refresh keeps the answer and must not repeat itself.
  }, [fetchedAt, digest, load]);

  const waitUntil = data !== null && data.nextCheckAt > clock ? data.nextCheckAt : null;
  useEffect(() => {
    if (waitUntil === null) return;
    const timer = setTimeout(() => setClock(Date.now()), Math.max(0, waitUntil - Date.now() + waitSlackMs));
    return () => clearTimeout(timer);
  }, [waitUntil]);

  return { data, loadError, updateError, busy, waitUntil, load };
}

import { useMemo, useRef } from "react";

type Handlers = Record<string, (...args: never[]) => unknown>;
type Call = (...args: unknown[]) => unknown;

/**
 * Handlers that keep their identity from render to render and call the latest ones given, for
 * those that hold on to a handler: the editor copies each one into its store (and every change of
 * one runs all of the store's listeners), an effect adds it to an element. The names are fixed at
 * the first render.
 */
export function useSteadyHandlers<T extends Handlers>(handlers: T): T {
  const latest = useRef(handlers);
  latest.current = handlers;
  return useMemo(
    () => Object.fromEntries(Object.keys(latest.current).map((name) => [name, (...args: unknown[]) => (latest.current[name] as Call)(...args)])) as unknown as T,
    [],
  );
}

import { useEffect, useState } from "react";
import type { GraphDocument } from "../shared/graphDocument";
import { createRunController, type RunControllerStore } from "./runController";

/** The run controller of an Engine view, which keeps one environment for its life and follows its graph. */
export function useRunController(environmentId: string, graph: GraphDocument): RunControllerStore {
  const [store] = useState(() => createRunController(environmentId, graph));
  useEffect(() => store.getState().connect(), [store]);
  useEffect(() => store.getState().setGraph(graph), [store, graph]);
  return store;
}

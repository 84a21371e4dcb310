import { useEffect, useState } from "react";
import { useStore } from "zustand";
import type { GraphDocument } from "../canvas/graphDocument";
import { createRunController } from "./runController";

/** The run controller of an Engine view, which keeps one environment for its life and follows its graph. */
export function useRunController(environmentId: string, graph: GraphDocument) {
  const [store] = useState(() => createRunController(environmentId, graph));
  useEffect(() => store.getState().connect(), [store]);
  useEffect(() => store.getState().setGraph(graph), [store, graph]);
  return useStore(store);
}

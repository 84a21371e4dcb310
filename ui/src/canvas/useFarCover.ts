import { useStore, useStoreApi } from "@xyflow/react";
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { flushSync } from "react-dom";
import { measuredShape, restingNodes, RETURN_PARTS, viewRect, type NodeShape, type Rect, type Rest } from "./farScene";
import type { CanvasNode } from "./graphMapping";
import { selectFar } from "./StrategyNode";

/** The editor's nodes under the far layer's cover: going (`hiding`) as a gesture begins, or coming back after it. */
interface Cover {
  rest: Rest;
  hiding: boolean;
}

const sameRect = (a: Rect, b: Rect) => a.x === b.x && a.y === b.y && a.width === b.width && a.height === b.height;

/**
 * Far out, while the user pans or zooms, the far layer alone draws the graph and the editor mounts no
 * node or cable as they come into view. As the gesture begins the editor keeps only the nodes it has
 * mounted (so the press unmounts nothing) and lets those go a part a frame; when the view stops,
 * the nodes in view come back for the pointer, a part a frame. Answers the nodes the editor gets,
 * and the handlers of its moves.
 */
export function useFarCover(nodes: CanvasNode[], shapes: (node: CanvasNode) => NodeShape | null) {
  const store = useStoreApi();
  const far = useStore(selectFar);
  const [cover, setCover] = useState<Cover | null>(null);
  const moving = useRef(false);
  const shapeOf = useCallback((n: CanvasNode) => shapes(n) ?? measuredShape(n.measured, undefined), [shapes]);
  const covered = far && cover !== null;
  const flowNodes = useMemo(() => (covered ? restingNodes(nodes, shapeOf, cover.rest) : nodes), [covered, cover, shapeOf, nodes]);
  const view = useCallback(() => {
    const s = store.getState();
    return viewRect(s.transform, s.width, s.height);
  }, [store]);

  useEffect(() => {
    if (!cover) return;
    const { rest, hiding } = cover;
    if (hiding ? rest.shown === 0 : rest.shown === null) return;
    // The next part, unless the cover changed in the meantime (a gesture that ended or began).
    const step = (next: Cover | null) => setCover((c) => (c === cover ? next : c));
    const frame = requestAnimationFrame(() => {
      if (hiding) step({ rest: { ...rest, shown: (rest.shown ?? RETURN_PARTS) - 1 }, hiding });
      else if (!moving.current) step(rest.shown! + 1 < RETURN_PARTS ? { rest: { ...rest, shown: rest.shown! + 1 }, hiding } : null);
    });
    return () => cancelAnimationFrame(frame);
  }, [cover]);

  /** A gesture of the user's far out: from now on the editor mounts nothing new. */
  const hide = () =>
    setCover((c) => {
      if (!selectFar(store.getState()) || c?.hiding) return c;
      return { rest: c ? { ...c.rest, before: null } : { view: view(), before: null, shown: null }, hiding: true };
    });

  return {
    flowNodes,
    onMoveStart: (event: unknown) => {
      moving.current = true;
      // At once, as the user's gesture begins: had the view moved first, the editor would mount what came into view.
      if (event) flushSync(hide);
    },
    // Only the user's gestures: the automatic pan of a drag, or a command's zoom, has no event. A gesture that began near goes far here.
    onMove: (event: unknown) => {
      if (event) hide();
    },
    onMoveEnd: () => {
      moving.current = false;
      setCover((c) => {
        if (!c) return c;
        const now = view();
        // Nodes were not let go yet: those of the view the gesture began on stay.
        const untouched = c.hiding && c.rest.shown === null;
        if (untouched && sameRect(now, c.rest.view)) return null;
        return { rest: { view: now, before: untouched ? c.rest.view : null, shown: 1 }, hiding: false };
      });
    },
  };
}

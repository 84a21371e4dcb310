import { useStore, useStoreApi, type ReactFlowState } from "@xyflow/react";
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { flushSync } from "react-dom";
import { measuredShape, restingNodes, RETURN_PARTS, viewRect, type NodeShape, type Rect, type Rest } from "./farScene";
import type { CanvasNode } from "./graphMapping";
import { cancelIdle, requestIdle } from "./idle";
import { selectFar } from "./StrategyNode";

/**
 * The far layer's cover over the editor's nodes: at rest (`shown` null, not `hiding`) the editor has
 * only the nodes of the view; as a gesture begins they go (`hiding`) a part a frame, and after it
 * those of the new view come back a part a frame.
 */
interface Cover {
  rest: Rest;
  hiding: boolean;
}

const sameRect = (a: Rect, b: Rect) => a.x === b.x && a.y === b.y && a.width === b.width && a.height === b.height;
const selectWidth = (s: ReactFlowState) => s.width;
const selectHeight = (s: ReactFlowState) => s.height;
const isMeasured = (n: CanvasNode) => n.measured?.width !== undefined && n.measured.height !== undefined;

/**
 * Far out the far layer draws the graph, and the editor mounts only the nodes in view: the others it
 * has as hidden copies, so that a pan or zoom mounts none as they come into view and its press
 * changes nothing. While the user's gesture goes on the nodes in view go a part a frame; when the
 * view stops, those of the new view come back for the pointer, a part a frame. The cover starts once
 * every node has been measured (the editor mounts all nodes once to measure them) and the page is idle.
 * Answers the nodes the editor gets, and the handlers of its moves.
 */
export function useFarCover(nodes: CanvasNode[], shapes: (node: CanvasNode) => NodeShape | null) {
  const store = useStoreApi();
  const far = useStore(selectFar);
  const width = useStore(selectWidth);
  const height = useStore(selectHeight);
  const [cover, setCover] = useState<Cover | null>(null);
  const moving = useRef(false);
  const shapeOf = useCallback((n: CanvasNode) => shapes(n) ?? measuredShape(n.measured, undefined), [shapes]);
  const rest = far ? cover?.rest : undefined;
  const flowNodes = useMemo(() => (rest ? restingNodes(nodes, shapeOf, rest) : nodes), [rest, shapeOf, nodes]);
  const view = useCallback(() => {
    const s = store.getState();
    return viewRect(s.transform, s.width, s.height);
  }, [store]);
  /** After the view changed: the nodes of the new view come back, those of the view before at once. */
  const settle = useCallback(
    (c: Cover | null): Cover | null => {
      if (!c) return c;
      const now = view();
      const still = c.rest.shown === null;
      if (still && sameRect(now, c.rest.view)) return c.hiding ? { rest: c.rest, hiding: false } : c;
      return { rest: { view: now, before: still ? c.rest.view : null, shown: 1 }, hiding: false };
    },
    [view],
  );

  useEffect(() => {
    if (!far) setCover(null);
  }, [far]);
  useEffect(() => setCover(settle), [width, height, settle]);
  useEffect(() => {
    if (!far || cover || !nodes.every(isMeasured)) return;
    const idle = requestIdle(() => {
      if (!moving.current) setCover((c) => c ?? { rest: { view: view(), before: null, shown: null }, hiding: false });
    });
    return () => cancelIdle(idle);
  }, [far, cover, nodes, view]);
  useEffect(() => {
    if (!cover) return;
    const { rest, hiding } = cover;
    if (hiding ? rest.shown === 0 : rest.shown === null) return;
    // The next part, unless the cover changed in the meantime (a gesture that ended or began).
    const step = (next: Cover) => setCover((c) => (c === cover ? next : c));
    const frame = requestAnimationFrame(() => {
      if (hiding) step({ rest: { ...rest, shown: (rest.shown ?? RETURN_PARTS) - 1 }, hiding });
      else if (!moving.current) step({ rest: rest.shown! + 1 < RETURN_PARTS ? { ...rest, shown: rest.shown! + 1 } : { ...rest, before: null, shown: null }, hiding });
    });
    return () => cancelAnimationFrame(frame);
  }, [cover]);

  /** A gesture of the user's far out: from now on the editor mounts nothing new, and lets go what it has. */
  const hide = () =>
    setCover((c) => {
      if (!selectFar(store.getState()) || c?.hiding) return c;
      if (!c) return { rest: { view: view(), before: null, shown: null }, hiding: true };
      // At rest the nodes stay as they are (the same rest, so the editor's node list is unchanged).
      return { rest: c.rest.before === null ? c.rest : { ...c.rest, before: null }, hiding: true };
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
      setCover(settle);
    },
  };
}

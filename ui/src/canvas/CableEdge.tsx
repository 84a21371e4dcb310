import { BaseEdge, type ConnectionLineComponentProps, type EdgeProps } from "@xyflow/react";
import { memo } from "react";
import { cablePath } from "./graphMapping";

/** A connection between two ports, drawn as one bowed curve. */
function CableEdgeView({ id, sourceX, sourceY, targetX, targetY, style, interactionWidth }: EdgeProps) {
  return <BaseEdge id={id} path={cablePath({ x: sourceX, y: sourceY }, { x: targetX, y: targetY })} style={style} interactionWidth={interactionWidth} />;
}

/** The editor draws an edge again when a node comes into view and is measured, mostly with the same ends. */
export const CableEdge = memo(CableEdgeView);

/** The cable under the pointer while a connection is dragged; from an input it runs from the pointer to the handle. */
export function CableConnectionLine({ fromX, fromY, toX, toY, fromHandle }: ConnectionLineComponentProps) {
  const fromInput = fromHandle?.type === "target";
  const path = fromInput ? cablePath({ x: toX, y: toY }, { x: fromX, y: fromY }) : cablePath({ x: fromX, y: fromY }, { x: toX, y: toY });
  return (
    <g className="cable-drag">
      <path d={path} fill="none" />
    </g>
  );
}

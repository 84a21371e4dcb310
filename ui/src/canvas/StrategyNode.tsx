import { Handle, Position, type Node, type NodeProps, type ReactFlowState } from "@xyflow/react";
import { memo, useContext, useMemo } from "react";
import { categoryIcon } from "../shared/icons";
import type { StrategyNodeData } from "./graphMapping";
import { farLayout, nodeFace, UNAVAILABLE_TITLE, type KnownNodeFace, type PortFace } from "./nodeFace";
import { NodeViewContext } from "./nodeViewContext";

export type StrategyFlowNode = Node<StrategyNodeData, "strategy">;

/** Below this zoom a node's text cannot be read, and nodes show their far face. */
export const FAR_ZOOM = 0.5;
export const selectFar = (s: ReactFlowState) => s.transform[2] < FAR_ZOOM;

interface PortProps {
  port: PortFace;
  side: "input" | "output";
  connectable: boolean;
  /** The far face places the handle itself, at this height, and leaves its drawing to the far layer. */
  top?: number;
}

function PortHandle({ port, side, connectable, top }: PortProps) {
  const far = top !== undefined;
  return (
    <Handle
      type={side === "input" ? "target" : "source"}
      position={side === "input" ? Position.Left : Position.Right}
      id={port.id}
      isConnectable={connectable}
      className={`strategy-handle ${port.className}`}
      style={far ? { top } : { background: port.color }}
      title={port.tooltip}
    />
  );
}

function Port(props: PortProps) {
  const { port, side } = props;
  return (
    <div className={`strategy-port is-${side}`}>
      <PortHandle {...props} />
      <span className="strategy-port-label" style={{ color: port.color }}>
        {port.label}
        <small>{port.type}</small>
      </span>
    </div>
  );
}

function KnownNode({ face }: { face: KnownNodeFace }) {
  const { appearance: look } = face;
  const Glyph = categoryIcon(face.category);
  return (
    <div
      className={face.className}
      title={face.tooltip}
      style={{ width: look.width, minHeight: look.height, background: look.backgroundColor, borderColor: look.borderColor, borderRadius: look.radius }}
    >
      <div className="strategy-node-header">
        <Glyph className="strategy-node-glyph" />
        <div className="strategy-node-heading">
          <span className="strategy-node-kicker">{face.kicker}</span>
          <span className="strategy-node-title" style={{ fontSize: look.tagFontSize }} title={look.tag || face.title}>
            {look.tag || face.title}
          </span>
        </div>
      </div>
      {face.context !== null && <div className="strategy-node-context">{face.context}</div>}
      <div className="strategy-node-ports">
        <div className="strategy-node-inputs">
          {face.inputs.map((p) => (
            <Port key={p.id} port={p} side="input" connectable={face.connectable} />
          ))}
        </div>
        <div className="strategy-node-outputs">
          {face.outputs.map((p) => (
            <Port key={p.id} port={p} side="output" connectable={face.connectable} />
          ))}
        </div>
      </div>
      <div className="strategy-node-footer">
        <span className={face.footer.connected ? "strategy-node-state is-connected" : "strategy-node-state"} aria-hidden="true" />
        {face.footer.text}
      </div>
    </div>
  );
}

/**
 * The face of a node too small on screen to read. The far layer draws it (the box in its colours,
 * a tinted title bar and the handles, no text); here it is a clear box of the full face's size with
 * the handles in their places (`farLayout`), which takes the pointer.
 */
function FarNode({ face }: { face: KnownNodeFace }) {
  const { appearance: look } = face;
  const layout = farLayout(face);
  const style = { width: look.width, minHeight: layout.minHeight, borderRadius: look.radius };
  return (
    <div className={`${face.className} is-far`} title={face.tooltip} style={style}>
      {face.inputs.map((p, i) => (
        <PortHandle key={p.id} port={p} side="input" connectable={face.connectable} top={layout.inputs[i]} />
      ))}
      {face.outputs.map((p, i) => (
        <PortHandle key={p.id} port={p} side="output" connectable={face.connectable} top={layout.outputs[i]} />
      ))}
    </div>
  );
}

/** One node of the strategy graph; a kind that left the catalog keeps its cables on fixed anchors. */
function StrategyNodeView({ id, data, selected }: NodeProps<StrategyFlowNode>) {
  const { catalog, preset, ports: portsOf, far } = useContext(NodeViewContext);
  const ports = portsOf(id);
  const entry = catalog?.byKind.get(data.kind);
  const face = useMemo(() => nodeFace(data.kind, data.params, entry, preset, ports.inputs, selected === true), [data, entry, preset, ports, selected]);
  if (face.known) return far ? <FarNode face={face} /> : <KnownNode face={face} />;
  return (
    <div className={face.className}>
      <div className="strategy-node-header">
        <span className="strategy-node-title">{UNAVAILABLE_TITLE}</span>
      </div>
      <div className="strategy-node-kind">{face.kind}</div>
      {[...ports.inputs].map((port) => (
        <Handle key={`in:${port}`} type="target" position={Position.Left} id={port} isConnectable={false} className="strategy-anchor" />
      ))}
      {[...ports.outputs].map((port) => (
        <Handle key={`out:${port}`} type="source" position={Position.Right} id={port} isConnectable={false} className="strategy-anchor" />
      ))}
    </div>
  );
}

export const StrategyNode = memo(StrategyNodeView);

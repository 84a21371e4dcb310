import { Handle, Position, type Node, type NodeProps } from "@xyflow/react";
import { memo, useContext, useMemo } from "react";
import { categoryIcon } from "../shared/icons";
import type { StrategyNodeData } from "./graphMapping";
import { nodeFace, UNAVAILABLE_TITLE, type KnownNodeFace, type PortFace } from "./nodeFace";
import { NodeViewContext } from "./nodeViewContext";

export type StrategyFlowNode = Node<StrategyNodeData, "strategy">;

function Port({ port, side, connectable }: { port: PortFace; side: "input" | "output"; connectable: boolean }) {
  return (
    <div className={`strategy-port is-${side}`}>
      <Handle
        type={side === "input" ? "target" : "source"}
        position={side === "input" ? Position.Left : Position.Right}
        id={port.id}
        isConnectable={connectable}
        className={`strategy-handle ${port.className}`}
        style={{ background: port.color }}
        title={port.tooltip}
      />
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

/** One node of the strategy graph; a kind that left the catalog keeps its cables on fixed anchors. */
function StrategyNodeView({ id, data, selected }: NodeProps<StrategyFlowNode>) {
  const { catalog, preset, ports: portsOf } = useContext(NodeViewContext);
  const ports = portsOf(id);
  const entry = catalog?.byKind.get(data.kind);
  const face = useMemo(() => nodeFace(data.kind, data.params, entry, preset, ports.inputs, selected === true), [data, entry, preset, ports, selected]);
  if (face.known) return <KnownNode face={face} />;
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

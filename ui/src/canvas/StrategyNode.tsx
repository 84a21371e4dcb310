import { Handle, Position, useNodeConnections, type Node, type NodeProps } from "@xyflow/react";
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
function StrategyNodeView({ data, selected }: NodeProps<StrategyFlowNode>) {
  const { catalog, preset } = useContext(NodeViewContext);
  const incoming = useNodeConnections({ handleType: "target" });
  const outgoing = useNodeConnections({ handleType: "source" });
  const connected = useMemo(() => new Set(incoming.map((c) => c.targetHandle ?? "")), [incoming]);
  const face = nodeFace(data.kind, data.params, catalog?.byKind.get(data.kind), preset, connected, selected === true);
  if (face.known) return <KnownNode face={face} />;
  const anchors = (handles: (string | null | undefined)[]) => [...new Set(handles.map((h) => h ?? ""))];
  return (
    <div className={face.className}>
      <div className="strategy-node-header">
        <span className="strategy-node-title">{UNAVAILABLE_TITLE}</span>
      </div>
      <div className="strategy-node-kind">{face.kind}</div>
      {anchors(incoming.map((c) => c.targetHandle)).map((id) => (
        <Handle key={`in:${id}`} type="target" position={Position.Left} id={id} isConnectable={false} className="strategy-anchor" />
      ))}
      {anchors(outgoing.map((c) => c.sourceHandle)).map((id) => (
        <Handle key={`out:${id}`} type="source" position={Position.Right} id={id} isConnectable={false} className="strategy-anchor" />
      ))}
    </div>
  );
}

export const StrategyNode = memo(StrategyNodeView);

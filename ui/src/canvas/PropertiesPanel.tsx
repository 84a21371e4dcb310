import type { ReactNode } from "react";
import { AppearanceSection } from "./AppearanceSection";
import type { AppearanceField, AppearancePreset } from "./appearance";
import type { KindEntry, PortSpec } from "./catalogView";
import type { GraphNode } from "../shared/graphDocument";
import { marketReferenceIdentity } from "./marketReference";
import { nodeAppearance, nodeTitle } from "./nodeFace";
import { ParamControl } from "./ParamControl";

export interface PropertiesPanelProps {
  node: GraphNode | null;
  entry: KindEntry | undefined;
  preset: AppearancePreset;
  onParam: (id: string, value: number | string) => void;
  onAppearance: (field: AppearanceField, value: string | number) => void;
  /** Further sections of the host, below the panel's own. */
  children?: ReactNode;
}

function Row({ name, value }: { name: string; value: string }) {
  return (
    <div className="inspector-row">
      <span>{name}</span>
      <span className="inspector-value">{value}</span>
    </div>
  );
}

function Ports({ title, empty, ports }: { title: string; empty: string; ports: PortSpec[] }) {
  return (
    <details className="inspector-disclosure">
      <summary>{title}</summary>
      {ports.length === 0 ? <p className="inspector-hint">{empty}</p> : ports.map((p) => <Row key={p.id} name={p.label} value={p.type} />)}
    </details>
  );
}

function Identity({ params }: { params: Record<string, unknown> }) {
  const identity = marketReferenceIdentity(params);
  return (
    <section className="inspector-section" aria-label="Instrument identity">
      <h3>Instrument identity</h3>
      {identity ? (
        <>
          <p className="inspector-strong">{identity.name}</p>
          <Row name="Reference" value={identity.id} />
          <Row name="Asset class" value={identity.assetClass} />
          <Row name="Quote currency" value={identity.quoteCurrency} />
        </>
      ) : (
        <p className="inspector-hint">This reference identity is unavailable. Saved data is preserved.</p>
      )}
      <p className="inspector-hint">Instrument identity only. Use a Price Series node with a dataset to calculate values.</p>
    </section>
  );
}

function NodeProperties({ node, entry, preset, onParam, onAppearance }: Omit<PropertiesPanelProps, "children"> & { node: GraphNode; entry: KindEntry }) {
  const docs = entry.documentation;
  return (
    <>
      <section className="inspector-section" aria-label="Node">
        <h3 className="inspector-title">{nodeTitle(entry, node.params)}</h3>
        <p className="inspector-description">{entry.description}</p>
        <Row name="Type" value={entry.kind} />
      </section>
      {entry.marketReference && <Identity params={node.params} />}
      <section className="inspector-section" aria-label="Parameters">
        <h3>Parameters</h3>
        {entry.params.length === 0 ? (
          <p className="inspector-hint">No parameters.</p>
        ) : (
          entry.params.map((p) => <ParamControl key={`${node.id}:${p.id}`} param={p} stored={node.params[p.id]} onChange={(v) => onParam(p.id, v)} />)
        )}
      </section>
      {docs && (
        <details className="inspector-disclosure">
          <summary>Definition documentation</summary>
          <p>{docs.formula}</p>
          <p>{docs.warmup}</p>
          <p>{docs.missing}</p>
          <p>Example: {docs.example}</p>
        </details>
      )}
      <AppearanceSection key={node.id} appearance={nodeAppearance(entry, node.params, preset)} onChange={onAppearance} />
      <Ports title="Inputs" empty="No inputs." ports={entry.inputs} />
      <Ports title="Outputs" empty="No outputs." ports={entry.outputs} />
    </>
  );
}

/** What the selected node is, its parameters, documentation, look and ports. */
export function PropertiesPanel(props: PropertiesPanelProps) {
  const { node, entry, children } = props;
  let body: ReactNode;
  if (!node) body = <p className="inspector-empty">Select a node to view its properties.</p>;
  else if (!entry) {
    body = (
      <section className="inspector-section" aria-label="Unavailable node">
        <h3>Unavailable node</h3>
        <p className="inspector-hint">This saved node type is no longer in the catalog. Its data has not been deleted.</p>
        <code className="inspector-kind">{node.kind}</code>
      </section>
    );
  } else body = <NodeProperties {...props} node={node} entry={entry} />;
  return (
    <aside className="node-inspector" aria-label="Node inspector">
      <div className="node-inspector-header">Properties</div>
      <div className="node-inspector-body">
        {body}
        {children}
      </div>
    </aside>
  );
}

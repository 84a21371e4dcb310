import { useSyncExternalStore, type RefObject } from "react";
import type { FloatRect } from "../shell/docking/dockGeometry";
import { useDockPanel } from "../shell/docking/useDockPanel";
import { APPEARANCE_KEY, updateAppearance, type AppearancePreset } from "./appearance";
import type { CanvasCatalog } from "./catalogView";
import type { GraphDocument, GraphNode } from "../shared/graphDocument";
import { removeEdge, setNodeParam } from "./graphMapping";
import { PropertiesPanel } from "./PropertiesPanel";
import { dockedPropertiesWidth, FLOAT_MIN_HEIGHT, PANEL_WIDTH } from "./propertiesWidth";
import { SamplePreview } from "./SamplePreview";
import { offersPreview, type StrategySnapshot } from "./samplePreview";
import type { DocumentSession } from "./session/documentSession";

export interface PropertiesHostProps {
  session: DocumentSession;
  graph: GraphDocument;
  node: GraphNode | null;
  catalog: CanvasCatalog;
  preset: AppearancePreset;
  visible: boolean;
  /** The canvas layout, whose right edge is the panel's home. */
  layout: RefObject<HTMLElement | null>;
  onMarket?: (snapshot: StrategySnapshot) => void;
}

const onResize = (listener: () => void) => {
  window.addEventListener("resize", listener);
  return () => window.removeEventListener("resize", listener);
};
const windowWidth = () => window.innerWidth;

/** The Properties panel at the right of the canvas, which can be torn off by its header and float. */
export function PropertiesHost({ session, graph, node, catalog, preset, visible, layout, onMarket }: PropertiesHostProps) {
  const docked = dockedPropertiesWidth(useSyncExternalStore(onResize, windowWidth));
  const home = (): FloatRect => {
    const r = layout.current?.getBoundingClientRect();
    const width = Math.min(dockedPropertiesWidth(window.innerWidth), r?.width ?? PANEL_WIDTH);
    return { x: (r?.right ?? width) - width, y: r?.y ?? 0, width, height: r?.height ?? 0 };
  };
  const dock = useDockPanel({
    id: "properties",
    grip: ".node-inspector-header",
    home,
    floatSize: (docked) => ({
      width: Math.max(PANEL_WIDTH, docked.width),
      height: Math.round(Math.min(docked.height, Math.max(FLOAT_MIN_HEIGHT, window.innerHeight * 0.7))),
    }),
  });
  const entry = node ? catalog.byKind.get(node.kind) : undefined;
  const edit = (change: (g: GraphDocument) => GraphDocument) => session.edit(change(session.getSnapshot().graph));
  const connections = node ? graph.edges.filter((e) => e.source === node.id || e.target === node.id) : [];

  return (
    <div
      className={`properties-host ${dock.className}`}
      hidden={!visible}
      style={dock.floating ? dock.style : { width: docked, ...dock.style }}
      ref={dock.ref}
      {...dock.handlers}
      onFocus={() => session.begin()}
      onBlur={() => session.end()}
    >
      <PropertiesPanel
        node={node}
        entry={entry}
        preset={preset}
        onParam={(id, value) => node && edit((g) => setNodeParam(g, node.id, id, value))}
        onAppearance={(field, value) => {
          if (!node || !entry) return;
          edit((g) => {
            const stored = g.nodes.find((n) => n.id === node.id)?.params[APPEARANCE_KEY];
            return setNodeParam(g, node.id, APPEARANCE_KEY, updateAppearance(stored, field, value));
          });
        }}
      >
        {node && (
          <section className="inspector-section" aria-label="Connections">
            <h3>Connections</h3>
            {connections.length === 0 && <p className="inspector-hint">No connections.</p>}
            {connections.map((e) => (
              <button
                key={e.id}
                type="button"
                className="inspector-button is-quiet"
                onClick={() => {
                  session.end();
                  edit((g) => removeEdge(g, e.id));
                }}
              >
                Disconnect {e.sourcePort} → {e.targetPort}
              </button>
            ))}
          </section>
        )}
        {node && entry && offersPreview(entry) && <SamplePreview key={node.id} graph={graph} nodeId={node.id} entry={entry} onMarket={onMarket} />}
      </PropertiesPanel>
      {dock.resizer}
    </div>
  );
}

import { ReactFlowProvider } from "@xyflow/react";
import "@xyflow/react/dist/style.css";
import { useEffect, useRef, useState } from "react";
import { failureText } from "../explorer/failureText";
import { loadCatalog } from "../shell/commands/catalog";
import { commandRegistry } from "../shell/commands/commandRegistry";
import { STANDARD_PRESET, type AppearancePreset } from "./appearance";
import { CanvasEditor, type SelectedNodeInfo } from "./CanvasEditor";
import { canvasCatalog, type CanvasCatalog } from "./catalogView";
import type { GraphDocument, SaveStatus } from "../shared/graphDocument";
import type { StrategySnapshot } from "./samplePreview";
import type { DocumentSession } from "./session/documentSession";
import { readDraft } from "./session/draftJournal";
import { openSession } from "./session/sessions";
import "./StrategyCanvas.css";

export type { GraphDocument, SelectedNodeInfo, StrategySnapshot };

export interface StrategyCanvasProps {
  environmentId: string;
  onStatus: (environmentId: string, status: SaveStatus) => void;
  onSelection?: (selected: SelectedNodeInfo | null) => void;
  /** Given when the Market workspace can take a calculated output. */
  onMarket?: (snapshot: StrategySnapshot) => void;
  inspectorVisible?: boolean;
  preset?: AppearancePreset;
}

type Opening =
  | { state: "loading" }
  | { state: "failed"; text: string }
  | { state: "open"; session: DocumentSession; catalog: CanvasCatalog; draft: GraphDocument | null };

const historyText = (g: GraphDocument) => JSON.stringify([g.nodes, g.edges]);

/** A draft is worth offering only when it holds other nodes or connections than the session. */
function offeredDraft(id: string, session: DocumentSession): GraphDocument | null {
  const draft = readDraft(id);
  const graph = session.getSnapshot().graph;
  return draft && historyText(draft) !== historyText(graph) ? draft : null;
}

/** The strategy editor of one environment: opens its session and the catalog, then shows the canvas. */
export function StrategyCanvas({ environmentId, onStatus, onSelection, onMarket, inspectorVisible = true, preset = STANDARD_PRESET }: StrategyCanvasProps) {
  const [opening, setOpening] = useState<Opening>({ state: "loading" });
  const [attempt, setAttempt] = useState(0);
  const layout = useRef<HTMLDivElement>(null);

  useEffect(() => {
    let live = true;
    setOpening({ state: "loading" });
    Promise.all([loadCatalog(), openSession(environmentId)]).then(
      ([answer, session]) => {
        if (live) setOpening({ state: "open", session, catalog: canvasCatalog(answer), draft: offeredDraft(environmentId, session) });
      },
      (reason) => {
        if (live) setOpening({ state: "failed", text: failureText(reason, "Unknown error") });
      },
    );
    return () => {
      live = false;
    };
  }, [environmentId, attempt]);

  const toStrategy = () => commandRegistry.setContext("strategy");
  return (
    <div className="canvas-layout" ref={layout} data-environment-id={environmentId} onFocusCapture={toStrategy} onPointerDownCapture={toStrategy}>
      {opening.state === "loading" && <p className="canvas-message">Loading…</p>}
      {opening.state === "failed" && (
        <div className="canvas-message" role="alert">
          <p>The environment could not be opened: {opening.text}</p>
          <button type="button" className="canvas-tool" onClick={() => setAttempt((n) => n + 1)}>
            Retry
          </button>
        </div>
      )}
      {opening.state === "open" && (
        <ReactFlowProvider>
          <CanvasEditor
            environmentId={environmentId}
            session={opening.session}
            catalog={opening.catalog}
            draft={opening.draft}
            layout={layout}
            onStatus={onStatus}
            onSelection={onSelection}
            onMarket={onMarket}
            inspectorVisible={inspectorVisible}
            preset={preset}
          />
        </ReactFlowProvider>
      )}
    </div>
  );
}

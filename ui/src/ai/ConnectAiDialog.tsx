import { useId, useState } from "react";
import { Dialog } from "../shared/Dialog";
import { activityLabel, clientConfiguration } from "./activityText";
import type { AiActivity, AiControlState } from "./aiControl";
import { CutoffSection } from "./CutoffSection";
import "./ConnectAiDialog.css";

function activityLine({ method, ok, at, message }: AiActivity): string {
  const line = `Last AI action: ${activityLabel(method)} · ${new Date(at).toLocaleTimeString("en-US")}`;
  return ok ? line : `${line} · failed: ${message}`;
}

/** "Connect AI": the switch that allows AI control, the AI data cutoff and the AI client's configuration. */
export function ConnectAiDialog({ ai, onClose }: { ai: AiControlState; onClose: () => void }) {
  const { status, error, activity } = ai;
  const on = status?.enabled === true;
  const config = clientConfiguration(status);
  const [copied, setCopied] = useState(false);
  const hint = useId();

  // The clipboard may be missing or refuse: the button then keeps its text.
  const copy = () =>
    Promise.resolve()
      .then(() => navigator.clipboard.writeText(config))
      .then(
        () => setCopied(true),
        () => {},
      );

  return (
    <Dialog title="Connect AI" closeLabel="Close Connect AI" className="connect-ai" onClose={onClose}>
      <div className="connect-ai-switch">
        <label>
          <input
            type="checkbox"
            checked={on}
            disabled={!status}
            autoFocus
            aria-describedby={hint}
            onChange={(e) => void ai.setEnabled(e.target.checked)}
          />
          Allow AI control of VELMAR
        </label>
        <p id={hint} className="connect-ai-hint">
          {on ? "On while VELMAR is open. An AI client can now use the tools below." : "Off. No AI client can reach VELMAR."}
        </p>
      </div>
      {error && (
        <p className="connect-ai-alert" role="alert">
          {error}
        </p>
      )}
      <p>
        A connected AI can list node types, create and open environments, add, connect, configure and remove nodes,
        undo, list your datasets, download historical candles from Binance&apos;s public archive and run backtests and
        ablations. Every change to a graph appears here as it happens and can be undone with Ctrl+Z. Environments it
        creates stay until you delete them. It cannot delete environments, read your files, use any account or place
        orders, and its only network access is that public archive.
      </p>
      <CutoffSection />
      <section className="connect-ai-section">
        <h3>Claude Desktop</h3>
        <p>
          Settings → Developer → Edit config. If the file already has content, keep it: add the <code>&quot;velmar&quot;</code>{" "}
          entry inside <code>&quot;mcpServers&quot;</code> (create that key if it is missing) instead of replacing the
          file. Save, then quit Claude Desktop completely (tray icon → Quit, because closing the window is not enough) and
          open it again. VELMAR must be open with AI control on.
        </p>
        <pre className="connect-ai-config" aria-label="Claude Desktop configuration">
          {config}
        </pre>
        <button type="button" className="connect-ai-button" disabled={config === ""} onClick={() => void copy()}>
          {copied ? "Copied" : "Copy configuration"}
        </button>
      </section>
      {activity && <p className="connect-ai-activity">{activityLine(activity)}</p>}
    </Dialog>
  );
}

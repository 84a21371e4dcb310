// AI control of the page: the switch the owner sets, the status of the window's bridge, and the
// relayed tool calls carried out one at a time through the AiHost.
//
//   const control = startAiControl(host);
//   control.store.getState().setEnabled(true);
//   control.stop();
import { createStore, type StoreApi } from "zustand/vanilla";
import { listen } from "../shell/ipc";
import type { AiHost } from "./aiHost";
import { readAiSwitch, writeAiSwitch } from "./aiSwitch";
import { CANCEL_EVENT, mcpCommands, REQUEST_EVENT, type McpStatus, type ToolRequest } from "./mcpCommands";
import { createRequestQueue, type AiActivity } from "./requestQueue";
import { reasonText } from "./toolArguments";

export type { AiActivity } from "./requestQueue";

export interface AiControlState {
  status: McpStatus | null;
  error: string | null;
  activity: AiActivity | null;
  setEnabled: (enabled: boolean) => Promise<void>;
}

export interface AiControl {
  store: StoreApi<AiControlState>;
  /** Stops listening for AI calls. */
  stop(): void;
}

/** AI control before it has started: off, nothing done yet. */
export const aiOff: AiControlState = { status: null, error: null, activity: null, setEnabled: async () => {} };

/** Listens for relayed calls, then applies the stored switch (or asks for the status). */
export function startAiControl(host: AiHost): AiControl {
  let enabled = false;
  const store = createStore<AiControlState>()(() => ({ ...aiOff, setEnabled }));
  const showStatus = (status: McpStatus) => {
    enabled = status.enabled;
    store.setState({ status });
  };
  const showError = (reason: unknown) => store.setState({ error: reasonText(reason) });

  async function setEnabled(on: boolean): Promise<void> {
    if (!on) enabled = false;
    try {
      showStatus(await mcpCommands.setEnabled(on));
      writeAiSwitch(on);
      store.setState({ error: null });
    } catch (reason) {
      showError(reason);
    }
  }

  const queue = createRequestQueue({ host, enabled: () => enabled, onActivity: (activity) => store.setState({ activity }) });
  const listening = [
    listen<{ id: number }>(CANCEL_EVENT, ({ id }) => queue.cancel(id)).catch(() => null),
    listen<ToolRequest>(REQUEST_EVENT, (request) => void queue.push(request)).catch((reason) => {
      store.setState({ error: `AI requests cannot be received: ${reasonText(reason)}` });
      return null;
    }),
  ];
  void Promise.all(listening).then(() =>
    (readAiSwitch() ? mcpCommands.setEnabled(true) : mcpCommands.status()).then(showStatus, showError),
  );
  return {
    store,
    stop: () => listening.forEach((off) => void off.then((stop) => stop?.())),
  };
}

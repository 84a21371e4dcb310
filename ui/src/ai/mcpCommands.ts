// The core's AI-control commands and events as the page uses them.
import { invoke } from "../shell/ipc";

export interface McpStatus {
  enabled: boolean;
  command: string;
  args: string[];
}

/** A tool call relayed by the window (`mcp://request`); `deadline` in Unix ms. */
export interface ToolRequest {
  id: number;
  method: string;
  params: unknown;
  deadline: number;
}

export const REQUEST_EVENT = "mcp://request";
export const CANCEL_EVENT = "mcp://cancel";

export const mcpCommands = {
  status: () => invoke<McpStatus>("mcp_status"),
  setEnabled: (enabled: boolean) => invoke<McpStatus>("mcp_set_enabled", { enabled }),
  reply: (id: number, ok: boolean, value: unknown) => invoke<null>("mcp_reply", { id, ok, value }),
};

// The page's queue of relayed tool calls: one at a time in arrival order, each answered once
// through mcp_reply. A call that was cancelled, ran out of time or arrived before AI control was
// turned off still runs its reading steps, but fails every liveness test before a change.
import type { AiHost } from "./aiHost";
import { mcpCommands, type ToolRequest } from "./mcpCommands";
import { reasonText, ToolError } from "./toolArguments";
import { runTool } from "./toolExecutor";

/** The last tool call: `at` in Unix ms; `message` only when it failed. */
export interface AiActivity {
  method: string;
  ok: boolean;
  at: number;
  message?: string;
}

export interface RequestQueueOptions {
  host: AiHost;
  /** The enabled mirror: whether the page still takes AI calls. */
  enabled: () => boolean;
  onActivity: (activity: AiActivity) => void;
  now?: () => number;
}

export interface RequestQueue {
  push(request: ToolRequest): Promise<void>;
  cancel(id: number): void;
}

export function createRequestQueue({ host, enabled, onActivity, now = Date.now }: RequestQueueOptions): RequestQueue {
  const cancelled = new Set<number>();
  let tail: Promise<void> = Promise.resolve();

  async function carryOut({ id, method, params, deadline }: ToolRequest): Promise<void> {
    const alive = () => enabled() && !cancelled.has(id) && now() < deadline;
    try {
      const value = await runTool(host, method, params, alive);
      await mcpCommands.reply(id, true, value ?? null);
      onActivity({ method, ok: true, at: now() });
    } catch (failure) {
      const message = failure instanceof ToolError ? failure.message : `VELMAR could not run ${method}: ${reasonText(failure)}`;
      await mcpCommands.reply(id, false, message).catch(() => {});
      onActivity({ method, ok: false, at: now(), message });
    }
  }

  return {
    push(request) {
      tail = tail.then(() => carryOut(request));
      return tail;
    },
    cancel: (id) => void cancelled.add(id),
  };
}

// The running tool's liveness check, in one page-wide slot: tools run one at a time, so every step
// that changes something asks the slot rather than carrying the check along.
import { ToolError } from "./toolArguments";

export type Liveness = () => boolean;

/** The refusal of a call that is no longer alive; each tool adds what it did not do. */
export const CANCELLED = "Cancelled: AI control was turned off or the call timed out.";

const always: Liveness = () => true;
let current: Liveness = always;

/** Runs a tool with its check in the slot, and puts "always alive" back when it ends either way. */
export async function withLiveness<T>(check: Liveness, tool: () => Promise<T>): Promise<T> {
  current = check;
  try {
    return await tool();
  } finally {
    current = always;
  }
}

/** Refuses with the text unless the running call is still alive. */
export function requireAlive(refusal: string): void {
  if (!current()) throw new ToolError(refusal);
}

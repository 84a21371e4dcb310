import { Dialog } from "../shared/Dialog";
import type { AiControlState } from "./aiControl";

/** Place of the "Connect AI" dialog; its switch comes with AI control's own work. */
export function ConnectAiDialog({ onClose }: { ai: AiControlState; onClose: () => void }) {
  return <Dialog title="Connect AI" onClose={onClose} />;
}

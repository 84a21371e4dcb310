import type { GraphDocument } from "../shared/graphDocument";
import { Dialog } from "../shared/Dialog";

export interface Mql5ReaderDialogProps {
  onClose: () => void;
  onBuild: (name: string, graph: GraphDocument) => Promise<void>;
}

/** Place of the "Read MQL5 code" dialog; reading and translating come with its own work. */
export function Mql5ReaderDialog({ onClose }: Mql5ReaderDialogProps) {
  return <Dialog title="Read MQL5 code" onClose={onClose} />;
}

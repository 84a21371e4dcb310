// The "Read MQL5 code" dialog's model: its state, kept only while the dialog is open, and the flows of
// opening a file, translating and building. No React here.
//   const reader = createReaderStore({ translate: translateMql5, build: onBuild, close: onClose });
//   await reader.getState().openFile(file);   // decoded, then translated at once
//   await reader.getState().build();          // a new environment; closes when it is made
import { createStore } from "zustand/vanilla";
import { failureText } from "../explorer/failureText";
import type { GraphDocument } from "../shared/graphDocument";
import { environmentName } from "./environmentName";
import { pointFromText } from "./pointSize";
import { decodeSource, sourceFileRefusal } from "./sourceFile";
import type { Mql5Translation, Verdict } from "./translation";

/** How long a clicked piece stays highlighted. */
export const ACTIVE_PIECE_MS = 1600;

export const COULD_NOT_READ = "VELMAR could not read this code.";

/** Pieces under the pointer (indices, the marking one first) and the tooltip's place on screen. */
export interface PieceTooltip {
  pieces: number[];
  left: number;
  top: number;
}

/** The part of a chosen file that the dialog uses. */
export interface SourceFile {
  name: string;
  size: number;
  arrayBuffer(): Promise<ArrayBuffer>;
}

export interface ReaderDeps {
  translate(source: string, point: number | null): Promise<Mql5Translation>;
  build(name: string, graph: GraphDocument): Promise<void>;
  close(): void;
}

export interface ReaderModel {
  source: string;
  fileName: string | null;
  result: Mql5Translation | null;
  busy: boolean;
  error: string | null;
  hidden: ReadonlySet<Verdict>;
  active: number | null;
  tooltip: PieceTooltip | null;
  pointText: string;
}

export interface ReaderActions {
  /** The text area's text; emptying it forgets the file name. */
  setSource(text: string): void;
  setPointText(text: string): void;
  openFile(file: SourceFile): Promise<void>;
  translate(): Promise<void>;
  /** Back to the paste view with the same text. */
  editCode(): void;
  toggleVerdict(verdict: Verdict): void;
  /** Highlights a piece for a moment. */
  activate(index: number): void;
  setTooltip(tooltip: PieceTooltip | null): void;
  build(): Promise<void>;
  /** Stops the highlight's timer; the dialog is gone. */
  dispose(): void;
}

export type ReaderState = ReaderModel & ReaderActions;

export const initialReader: ReaderModel = {
  source: "",
  fileName: null,
  result: null,
  busy: false,
  error: null,
  hidden: new Set<Verdict>(["ignored"]),
  active: null,
  tooltip: null,
  pointText: "",
};

export function createReaderStore(deps: ReaderDeps) {
  let activeTimer: ReturnType<typeof setTimeout> | undefined;
  const stopTimer = () => clearTimeout(activeTimer);

  return createStore<ReaderState>()((set, get) => {
    const fail = (reason: unknown) => set({ error: failureText(reason, COULD_NOT_READ), busy: false });

    async function translate(): Promise<void> {
      if (get().busy) return;
      stopTimer();
      set({ busy: true, error: null, tooltip: null, active: null });
      const { source, pointText } = get();
      try {
        set({ result: await deps.translate(source, pointFromText(pointText)), busy: false });
      } catch (reason) {
        set({ result: null });
        fail(reason);
      }
    }

    async function openFile(file: SourceFile): Promise<void> {
      if (get().busy) return;
      const refusal = sourceFileRefusal(file.name, file.size);
      if (refusal) return set({ error: refusal });
      let bytes: ArrayBuffer;
      try {
        bytes = await file.arrayBuffer();
      } catch (reason) {
        return fail(reason);
      }
      set({ source: decodeSource(new Uint8Array(bytes)), fileName: file.name });
      await translate();
    }

    async function build(): Promise<void> {
      const { result, busy, fileName } = get();
      if (!result?.graph || busy) return;
      set({ busy: true, error: null });
      try {
        await deps.build(environmentName(fileName), result.graph);
      } catch (reason) {
        return fail(reason);
      }
      deps.close();
    }

    return {
      ...initialReader,
      setSource: (text) => set(text === "" ? { source: text, fileName: null } : { source: text }),
      setPointText: (pointText) => set({ pointText }),
      openFile,
      translate,
      editCode: () => set({ result: null, tooltip: null }),
      toggleVerdict(verdict) {
        const hidden = new Set(get().hidden);
        if (!hidden.delete(verdict)) hidden.add(verdict);
        set({ hidden });
      },
      activate(index) {
        stopTimer();
        set({ active: index });
        activeTimer = setTimeout(() => set({ active: null }), ACTIVE_PIECE_MS);
      },
      setTooltip: (tooltip) => set({ tooltip }),
      build,
      dispose: stopTimer,
    };
  });
}

export type ReaderStore = ReturnType<typeof createReaderStore>;

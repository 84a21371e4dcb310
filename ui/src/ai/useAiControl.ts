import { useEffect, useState } from "react";
import { useStore } from "zustand";
import { createStore } from "zustand/vanilla";
import { aiOff, startAiControl, type AiControl, type AiControlState } from "./aiControl";
import type { AiHost } from "./aiHost";

const idle = createStore<AiControlState>()(() => aiOff);
const whole = (s: AiControlState) => s;

/** Starts AI control once with the host the app root builds, and follows its state. */
export function useAiControl(makeHost: () => AiHost): AiControlState {
  const [control, setControl] = useState<AiControl | null>(null);
  useEffect(() => {
    const started = startAiControl(makeHost());
    setControl(started);
    return () => started.stop();
  }, [makeHost]);
  return useStore(control?.store ?? idle, whole);
}

import { useEffect, useState } from "react";
import { useStore } from "zustand";
import { coreUpdater } from "./coreUpdater";
import { createUpdateToast, progressPercent, toastTitles, type ToastModel } from "./updateToast";
import "./UpdateToast.css";

const selectState = (m: ToastModel) => m.state;
const selectProgress = (m: ToastModel) => m.progress;

/** The notice of an update found by the core, at the bottom left; nothing until one is known. */
export function UpdateToast() {
  const [toast] = useState(() => createUpdateToast(coreUpdater));
  const state = useStore(toast.store, selectState);
  const progress = useStore(toast.store, selectProgress);
  useEffect(() => toast.mount(), [toast]);

  if (state === "hidden") return null;
  const installing = state === "installing";
  const percent = progressPercent(progress);
  return (
    <aside className="update-toast" role="status" aria-live="polite">
      <strong>{toastTitles[state]}</strong>
      {installing && (
        <div className="update-progress" role="progressbar" aria-valuemin={0} aria-valuemax={100} aria-valuenow={percent}>
          <div className="update-progress-fill" style={{ width: `${progress * 100}%` }} />
        </div>
      )}
      <div className="update-actions">
        <button type="button" className="update-later" disabled={installing} onClick={toast.later}>
          Later
        </button>
        <button type="button" className="update-install" disabled={installing} onClick={() => void toast.updateNow()}>
          Update now
        </button>
      </div>
    </aside>
  );
}

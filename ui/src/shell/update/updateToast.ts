// The update notice's model: its state, the download's progress and the busy flag, and the flow
// of "Later" and "Update now" over the core's update commands. No React here.
//   const toast = createUpdateToast(coreUpdater);
//   const stop = toast.mount();   // listens for updater://available, then asks update_pending
//   await toast.updateNow();      // download with progress, 700 ms, install
import { createStore, type StoreApi } from "zustand/vanilla";

export type ToastState = "hidden" | "available" | "installing" | "failed";

export interface ToastModel {
  state: ToastState;
  /** 0 to 1. */
  progress: number;
  /** From a press on "Update now" until that attempt fails; not shown. */
  busy: boolean;
}

export interface DownloadProgress {
  downloaded: number;
  total: number | null;
}

export const initialToast: ToastModel = { state: "hidden", progress: 0, busy: false };

export const toastTitles: Record<Exclude<ToastState, "hidden">, string> = {
  available: "Update available",
  installing: "Installing update…",
  failed: "The update could not be installed",
};

/** Pause between a finished download and the install call. */
export const installPauseMs = 700;

/** What the core offers the notice; the page's ipc module in the app, a fake in tests. */
export interface UpdaterCore {
  listenAvailable(handler: () => void): Promise<() => void>;
  updatePending(): Promise<boolean>;
  dismiss(): Promise<unknown>;
  download(onProgress: (message: DownloadProgress) => void): Promise<unknown>;
  install(): Promise<unknown>;
  wait(ms: number): Promise<void>;
}

/** The notice shown on an offer, unless an attempt is under way. */
export function shownOnOffer(model: ToastModel): ToastModel {
  return model.busy ? model : { ...model, state: "available" };
}

/** The progress after a channel message; unchanged without a total above 0. */
export function progressAfter(model: ToastModel, message: DownloadProgress): ToastModel {
  if (typeof message.total !== "number" || !(message.total > 0)) return model;
  return { ...model, progress: Math.min(1, message.downloaded / message.total) };
}

/** The progress bar's value, 0 to 100. */
export function progressPercent(progress: number): number {
  return Math.round(progress * 100);
}

export interface UpdateToast {
  readonly store: StoreApi<ToastModel>;
  /** Starts listening and asks once the listener is in place; returns the unmount. */
  mount(): () => void;
  later(): void;
  updateNow(): Promise<void>;
}

export function createUpdateToast(core: UpdaterCore): UpdateToast {
  const store = createStore<ToastModel>(() => initialToast);
  const set = (change: (m: ToastModel) => ToastModel) => store.setState(change(store.getState()), true);

  function mount(): () => void {
    let mounted = true;
    const offer = () => {
      if (mounted) set(shownOnOffer);
    };
    const registration = core.listenAvailable(offer).then(
      async (off) => {
        try {
          if (await core.updatePending()) offer();
        } catch {
          // not reported: the notice stays hidden
        }
        return off;
      },
      () => null,
    );
    return () => {
      mounted = false;
      void registration.then((off) => off?.());
    };
  }

  function later(): void {
    if (store.getState().busy) return;
    set((m) => ({ ...m, state: "hidden" }));
    core.dismiss().catch(() => {});
  }

  async function updateNow(): Promise<void> {
    if (store.getState().busy) return;
    set(() => ({ state: "installing", progress: 0, busy: true }));
    try {
      await core.download((message) => set((m) => progressAfter(m, message)));
      set((m) => ({ ...m, progress: 1 }));
      await core.wait(installPauseMs);
      await core.install();
    } catch {
      set((m) => ({ ...m, state: "failed", busy: false }));
    }
  }

  return { store, mount, later, updateNow };
}

// The update notice's way to the core: the four update commands and the offer event.
import { Channel, invoke, listen } from "../ipc";
import type { DownloadProgress, UpdaterCore } from "./updateToast";

export const coreUpdater: UpdaterCore = {
  listenAvailable: (handler) => listen("updater://available", () => handler()),
  updatePending: async () => (await invoke<boolean>("update_pending")) === true,
  dismiss: () => invoke("dismiss_update"),
  async download(onProgress: (message: DownloadProgress) => void) {
    const channel = new Channel<DownloadProgress>(onProgress);
    try {
      return await invoke("download_update", { onProgress: channel });
    } finally {
      channel.close();
    }
  },
  install: () => invoke("install_update"),
  wait: (ms) => new Promise((resolve) => setTimeout(resolve, ms)),
};

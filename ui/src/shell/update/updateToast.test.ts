import { afterEach, describe, expect, it } from "vitest";
import { setTransport } from "../ipc";
import { createFakeCore } from "../ipc/fakeTransport";
import { coreUpdater } from "./coreUpdater";
import { createUpdateToast, progressPercent, type DownloadProgress, type UpdaterCore } from "./updateToast";

interface Deferred<T> {
  promise: Promise<T>;
  resolve(value: T): void;
  reject(reason: unknown): void;
}
function deferred<T>(): Deferred<T> {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

/** A core whose calls the test answers by hand. */
function scriptedCore(pending = false) {
  const log: string[] = [];
  const offers: (() => void)[] = [];
  const downloads: { progress: (m: DownloadProgress) => void; done: Deferred<unknown> }[] = [];
  const installs: Deferred<unknown>[] = [];
  const waits: number[] = [];
  const core: UpdaterCore = {
    async listenAvailable(handler) {
      log.push("listen");
      offers.push(handler);
      return () => log.push("unlisten");
    },
    async updatePending() {
      log.push("update_pending");
      return pending;
    },
    async dismiss() {
      log.push("dismiss_update");
      throw "refused";
    },
    download(progress) {
      log.push("download_update");
      const done = deferred<unknown>();
      downloads.push({ progress, done });
      return done.promise;
    },
    install() {
      log.push("install_update");
      const done = deferred<unknown>();
      installs.push(done);
      return done.promise;
    },
    async wait(ms) {
      waits.push(ms);
    },
  };
  return { core, log, offers, downloads, installs, waits, offer: () => offers.forEach((o) => o()) };
}

describe("update notice", () => {
  it("asks update_pending only once it listens, and stops listening on unmount", async () => {
    const s = scriptedCore(true);
    const toast = createUpdateToast(s.core);
    const unmount = toast.mount();
    await settle();
    expect(s.log).toEqual(["listen", "update_pending"]);
    expect(toast.store.getState().state).toBe("available");

    toast.later();
    expect(toast.store.getState().state).toBe("hidden");
    await settle(); // the refused dismissal is ignored
    s.offer();
    expect(toast.store.getState().state).toBe("available");

    unmount();
    await settle();
    toast.later();
    s.offer();
    expect(toast.store.getState().state).toBe("hidden");
    expect(s.log.at(-2)).toBe("unlisten");
  });

  it("starts one download for a double press and never fills the bar past 100 %", async () => {
    const s = scriptedCore();
    const toast = createUpdateToast(s.core);
    toast.mount();
    s.offer();
    const first = toast.updateNow();
    void toast.updateNow();
    expect(s.downloads).toHaveLength(1);
    expect(toast.store.getState()).toEqual({ state: "installing", progress: 0, busy: true });

    const { progress, done } = s.downloads[0];
    progress({ downloaded: 10, total: null });
    expect(toast.store.getState().progress).toBe(0);
    progress({ downloaded: 250, total: 1000 });
    expect(progressPercent(toast.store.getState().progress)).toBe(25);
    progress({ downloaded: 1500, total: 1000 });
    expect(toast.store.getState().progress).toBe(1);
    progress({ downloaded: 5, total: 0 });
    expect(toast.store.getState().progress).toBe(1);

    s.offer(); // ignored while installing
    expect(toast.store.getState().state).toBe("installing");
    done.resolve(null);
    await settle();
    expect(s.waits).toEqual([700]);
    expect(s.log.at(-1)).toBe("install_update");
    s.installs[0].resolve(null); // answered without ending the application: nothing changes
    await first;
    expect(toast.store.getState()).toEqual({ state: "installing", progress: 1, busy: true });
  });

  it("shows a full bar before installing when the size is unknown, and starts over after a failure", async () => {
    const s = scriptedCore();
    const toast = createUpdateToast(s.core);
    toast.mount();
    s.offer();
    const attempt = toast.updateNow();
    s.downloads[0].progress({ downloaded: 70000, total: null });
    expect(toast.store.getState().progress).toBe(0);
    s.downloads[0].done.resolve(null);
    await settle();
    expect(toast.store.getState().progress).toBe(1);
    s.installs[0].reject("The installer could not start");
    await attempt;
    expect(toast.store.getState()).toEqual({ state: "failed", progress: 1, busy: false });

    const again = toast.updateNow();
    expect(s.downloads).toHaveLength(2);
    expect(toast.store.getState().progress).toBe(0);
    s.downloads[1].done.reject("The update signature does not match the package.");
    await again;
    expect(toast.store.getState().state).toBe("failed");
    s.offer();
    expect(toast.store.getState().state).toBe("available");
  });

  it("reaches the core's commands, event and progress channel", async () => {
    const fake = createFakeCore({
      update_pending: () => false,
      download_update: (args) => {
        const id = (args.onProgress as { channel: number }).channel;
        fake.send(id, { downloaded: 3, total: 4 });
        return null;
      },
    });
    setTransport(fake);
    const seen: DownloadProgress[] = [];
    const offered: string[] = [];
    const off = await coreUpdater.listenAvailable(() => offered.push("offer"));
    fake.emit("updater://available", null);
    expect(offered).toEqual(["offer"]);
    off();
    await expect(coreUpdater.updatePending()).resolves.toBe(false);
    await coreUpdater.download((m) => seen.push(m));
    expect(seen).toEqual([{ downloaded: 3, total: 4 }]);
    await expect(coreUpdater.install()).rejects.toBe("Command install_update not found");
  });
});

afterEach(() => setTransport(null));

// The ExplorerModel: the page's one record of the explorer's items, the open environment and the
// tree's view state. It follows its own successful commands and never lists again after the first.
import { createStore, type StoreApi } from "zustand/vanilla";
import { readJson, versionOne, writeJson } from "../shell/storage";
import { explorerApi, type ExplorerApi } from "./explorerApi";
import type { ExplorerItem, ItemKind } from "../shared/explorerItem";
import { failureText } from "./failureText";
import { createTarget, uniqueChildName } from "./placement";

export const EXPLORER_KEY = "velmar.explorer.v1";

export const LIST_FAILED = "The explorer could not be opened: ";

export interface ExplorerModel {
  items: ExplorerItem[];
  loaded: boolean;
  error: string | null;
  selectedId: string | null;
  openId: string | null;
  expanded: ReadonlySet<string>;
  renamingId: string | null;
  /** Lists the explorer; only the first call asks the core. */
  load(): Promise<void>;
  select(id: string | null): void;
  open(id: string): void;
  close(): void;
  toggle(id: string): void;
  startRename(id: string | null): void;
  adopt(item: ExplorerItem): void;
  create(kind: ItemKind): Promise<void>;
  rename(id: string, text: string): Promise<void>;
  move(id: string, parent: string | null): Promise<void>;
  remove(id: string): Promise<void>;
  dismissError(): void;
}

export type ExplorerStore = StoreApi<ExplorerModel>;

type ViewState = Pick<ExplorerModel, "openId" | "selectedId" | "expanded">;

/** The stored view state, value by value: only what names listed items (an open one only if an environment). */
function readViewState(items: readonly ExplorerItem[]): ViewState {
  const stored = versionOne(readJson(EXPLORER_KEY)) ?? {};
  const byId = new Map(items.map((i) => [i.id, i]));
  const listed = (id: unknown): id is string => typeof id === "string" && byId.has(id);
  const openId = listed(stored.openId) && byId.get(stored.openId)!.kind === "environment" ? stored.openId : null;
  const selectedId = listed(stored.selectedId) ? stored.selectedId : null;
  const expanded = new Set(Array.isArray(stored.expanded) ? stored.expanded.filter(listed) : []);
  return { openId, selectedId, expanded };
}

function writeViewState(s: ExplorerModel): void {
  writeJson(EXPLORER_KEY, { formatVersion: 1, openId: s.openId, selectedId: s.selectedId, expanded: [...s.expanded] });
}

const withId = (set: ReadonlySet<string>, id: string) => (set.has(id) ? set : new Set(set).add(id));

const replaceItem = (items: ExplorerItem[], changed: ExplorerItem) => items.map((i) => (i.id === changed.id ? changed : i));

const BASE_NAME: Record<ItemKind, string> = { folder: "New folder", environment: "New environment" };

const trimWhiteSpace = (text: string) => text.replace(/^\p{White_Space}+|\p{White_Space}+$/gu, "");

export function createExplorerStore(api: ExplorerApi = explorerApi): ExplorerStore {
  let listing: Promise<void> | null = null;

  const store = createStore<ExplorerModel>()((set, get) => {
    /** Runs a command; on rejection shows the action's label with the text, and nothing changes. */
    async function attempt<T>(label: string, call: () => Promise<T>, done: (answer: T) => void) {
      set({ error: null });
      let answer: T;
      try {
        answer = await call();
      } catch (reason) {
        set({ error: `${label}: ${failureText(reason, "unknown error")}` });
        return;
      }
      done(answer);
    }

    return {
      items: [],
      loaded: false,
      error: null,
      selectedId: null,
      openId: null,
      expanded: new Set<string>(),
      renamingId: null,

      load() {
        listing ??= api.list().then(
          (listed) => {
            const s = get();
            // Items created before the answer arrived stay listed.
            const items = [...listed, ...s.items.filter((held) => !listed.some((i) => i.id === held.id))];
            const stored = readViewState(items);
            set({
              items,
              loaded: true,
              openId: s.openId ?? stored.openId,
              selectedId: s.selectedId ?? stored.selectedId,
              expanded: new Set([...s.expanded, ...stored.expanded]),
            });
          },
          (reason) => set({ loaded: true, error: LIST_FAILED + failureText(reason, "unknown error") }),
        );
        return listing;
      },

      select: (id) => set({ selectedId: id }),
      open: (id) => set({ selectedId: id, openId: id }),
      close: () => set({ openId: null }),
      toggle(id) {
        const expanded = new Set(get().expanded);
        if (!expanded.delete(id)) expanded.add(id);
        set({ expanded });
      },
      startRename: (id) => set({ renamingId: id }),
      adopt(item) {
        set((s) => ({
          items: s.items.some((i) => i.id === item.id) ? s.items : [...s.items, item],
          selectedId: item.id,
          openId: item.kind === "environment" ? item.id : s.openId,
        }));
      },

      create(kind) {
        const { items, selectedId } = get();
        const parent = createTarget(items, selectedId);
        const name = uniqueChildName(items, parent, BASE_NAME[kind]);
        return attempt("Could not create", () => api.create(parent, kind, name), (item) =>
          set((s) => ({
            items: [...s.items, item],
            expanded: parent === null ? s.expanded : withId(s.expanded, parent),
            selectedId: item.id,
            openId: item.kind === "environment" ? item.id : s.openId,
            renamingId: item.id,
          })),
        );
      },

      async rename(id, text) {
        set({ renamingId: null, error: null });
        const item = get().items.find((i) => i.id === id);
        if (!item || trimWhiteSpace(text) === item.name) return;
        return attempt("Could not rename", () => api.rename(id, text), (changed) =>
          set((s) => ({ items: replaceItem(s.items, changed) })),
        );
      },

      async move(id, parent) {
        set({ error: null });
        const item = get().items.find((i) => i.id === id);
        if (item && item.parent === parent) return;
        return attempt("Could not move", () => api.move(id, parent), (changed) =>
          set((s) => ({
            items: replaceItem(s.items, changed),
            expanded: parent === null ? s.expanded : withId(s.expanded, parent),
          })),
        );
      },

      remove(id) {
        return attempt("Could not delete", () => api.remove(id), (ids) => {
          const gone = new Set(ids);
          const kept = (value: string | null) => (value !== null && gone.has(value) ? null : value);
          set((s) => ({
            items: s.items.filter((i) => !gone.has(i.id)),
            openId: kept(s.openId),
            selectedId: kept(s.selectedId),
            renamingId: kept(s.renamingId),
          }));
        });
      },

      dismissError: () => set({ error: null }),
    };
  });

  // The view state is stored on every change that shows in it, once listed; not while an error
  // stands over an empty list, so a failed start keeps what was stored.
  store.subscribe((s, prev) => {
    const changed =
      s.loaded !== prev.loaded ||
      s.error !== prev.error ||
      s.items.length !== prev.items.length ||
      s.openId !== prev.openId ||
      s.selectedId !== prev.selectedId ||
      s.expanded !== prev.expanded;
    if (changed && s.loaded && !(s.error !== null && s.items.length === 0)) writeViewState(s);
  });
  return store;
}

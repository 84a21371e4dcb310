// The explorer's model as the frame uses it: the items, the open environment and creation.
// Renaming, moving, deleting and the tree's own views belong to the explorer panel's work.
import { createStore, type StoreApi } from "zustand/vanilla";
import { rejectionText } from "../shell/ipc/transport";
import { readJson, versionOne, writeJson } from "../shell/storage";
import { ExplorerApi } from "./explorerApi";
import type { ExplorerItem, ItemKind } from "./explorerItem";
import { uniqueName } from "./uniqueName";

export const EXPLORER_KEY = "velmar.explorer.v1";

export interface ExplorerModel {
  items: ExplorerItem[];
  loaded: boolean;
  error: string | null;
  openId: string | null;
  selectedId: string | null;
  expanded: string[];
  renamingId: string | null;
  load(): Promise<void>;
  open(id: string): void;
  close(): void;
  adopt(item: ExplorerItem): void;
  create(kind: ItemKind): Promise<void>;
  dismissError(): void;
}

export type ExplorerStore = StoreApi<ExplorerModel>;

function restore(items: ExplorerItem[]): Pick<ExplorerModel, "openId" | "selectedId" | "expanded"> {
  const stored = versionOne(readJson(EXPLORER_KEY)) ?? {};
  const byId = new Map(items.map((i) => [i.id, i]));
  const openId = typeof stored.openId === "string" && byId.get(stored.openId)?.kind === "environment" ? stored.openId : null;
  const selectedId = typeof stored.selectedId === "string" && byId.has(stored.selectedId) ? stored.selectedId : null;
  const expanded = Array.isArray(stored.expanded) ? stored.expanded.filter((id): id is string => byId.has(id)) : [];
  return { openId, selectedId, expanded };
}

function createParent(state: ExplorerModel): string | null {
  const selected = state.items.find((i) => i.id === state.selectedId);
  if (!selected) return null;
  return selected.kind === "folder" ? selected.id : selected.parent;
}

export function createExplorerStore(api = ExplorerApi): ExplorerStore {
  const store = createStore<ExplorerModel>()((set, get) => ({
    items: [],
    loaded: false,
    error: null,
    openId: null,
    selectedId: null,
    expanded: [],
    renamingId: null,
    async load() {
      try {
        const items = await api.list();
        set({ items, loaded: true, ...restore(items) });
      } catch (reason) {
        set({ loaded: true, error: `The explorer could not be opened: ${rejectionText(reason)}` });
      }
    },
    open: (id) => set({ selectedId: id, openId: id }),
    close: () => set({ openId: null }),
    adopt(item) {
      const items = get().items.some((i) => i.id === item.id) ? get().items : [...get().items, item];
      set({ items, selectedId: item.id, ...(item.kind === "environment" ? { openId: item.id } : {}) });
    },
    async create(kind) {
      const state = get();
      const parent = createParent(state);
      const siblings = state.items.filter((i) => i.parent === parent).map((i) => i.name);
      const name = uniqueName(kind === "folder" ? "New folder" : "New environment", siblings);
      set({ error: null });
      try {
        const item = await api.create(parent, kind, name);
        const expanded = parent && !get().expanded.includes(parent) ? [...get().expanded, parent] : get().expanded;
        get().adopt(item);
        set({ expanded, renamingId: item.id });
      } catch (reason) {
        set({ error: `Could not create: ${rejectionText(reason)}` });
      }
    },
    dismissError: () => set({ error: null }),
  }));
  store.subscribe((s) => {
    const failedEmpty = s.items.length === 0 && s.error?.startsWith("The explorer could not be opened") === true;
    if (s.loaded && !failedEmpty) {
      writeJson(EXPLORER_KEY, { formatVersion: 1, openId: s.openId, selectedId: s.selectedId, expanded: s.expanded });
    }
  });
  return store;
}

import { invoke } from "../shell/ipc";
import type { ExplorerItem, ItemKind } from "../shared/explorerItem";

/** The page's wrappers of the explorer's tree commands; each rejects with the core's text. */
export const explorerApi = {
  list: () => invoke<ExplorerItem[]>("explorer_list"),
  create: (parent: string | null, kind: ItemKind, name: string) =>
    invoke<ExplorerItem>("explorer_create", { parent, kind, name }),
  rename: (id: string, name: string) => invoke<ExplorerItem>("explorer_rename", { id, name }),
  move: (id: string, parent: string | null) => invoke<ExplorerItem>("explorer_move", { id, parent }),
  remove: (id: string) => invoke<string[]>("explorer_delete", { id }),
};

export type ExplorerApi = typeof explorerApi;

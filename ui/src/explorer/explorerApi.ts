import { invoke } from "../shell/ipc";
import type { ExplorerItem, ItemKind } from "./explorerItem";

export const ExplorerApi = {
  list: () => invoke<ExplorerItem[]>("explorer_list"),
  create: (parent: string | null, kind: ItemKind, name: string) =>
    invoke<ExplorerItem>("explorer_create", { parent, kind, name }),
};

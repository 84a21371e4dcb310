export type ItemKind = "folder" | "environment";

export interface ExplorerItem {
  id: string;
  parent: string | null;
  kind: ItemKind;
  name: string;
}

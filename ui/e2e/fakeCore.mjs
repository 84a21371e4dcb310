// An in-memory core for running the page end to end without the native host: the explorer and
// environment commands keep their data in memory; `mql5_translate` answers a canned translation
// (fakeMql5.mjs); the rest answer as an empty application would.
import { randomUUID } from "node:crypto";
import { fakeTranslate } from "./fakeMql5.mjs";

export function createFakeCore() {
  const items = [];
  const documents = new Map();
  const emptyGraph = { formatVersion: 1, nodes: [], edges: [], viewport: { x: 0, y: 0, zoom: 1 } };
  const commands = {
    explorer_list: () => items,
    explorer_create: ({ parent = null, kind, name }) => {
      const trimmed = String(name ?? "").trim();
      if (!trimmed) throw "invalid name: it cannot be empty";
      const clash = items.some((i) => i.parent === parent && i.name.toLowerCase() === trimmed.toLowerCase());
      if (clash) throw "an item with that name already exists in this folder";
      const item = { id: randomUUID(), parent, kind, name: trimmed };
      items.push(item);
      return item;
    },
    environment_load: ({ id }) => documents.get(id) ?? emptyGraph,
    environment_save: ({ id, graph }) => {
      documents.set(id, graph);
      return null;
    },
    catalog_get: () => ({ version: 1, categories: [], groups: [], nodes: [] }),
    update_pending: () => false,
    mcp_status: () => ({ enabled: false, command: "", args: ["--mcp"] }),
    dataset_list: () => [],
    mql5_translate: fakeTranslate,
  };
  return {
    call(name, args) {
      const command = commands[name];
      if (!command) throw `Command ${name} not found`;
      return command(args ?? {});
    },
  };
}

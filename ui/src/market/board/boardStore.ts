// One block board kept in browser storage: read once (the stored board when it is valid, else the
// default), written as JSON on every change.
import { readText, writeText } from "../../shell/storage";
import { removeStored } from "../removeStored";
import { readBoard, type BlockBoard, type BoardSpec } from "./blockBoard";

export interface BoardStore {
  readonly spec: BoardSpec;
  get(): BlockBoard;
  /** Stores the board and tells subscribers, when it differs from the current one. */
  set(board: BlockBoard): void;
  /** Applies an operation; answers whether the board changed. */
  update(operation: (board: BlockBoard) => BlockBoard | null): boolean;
  /** Forgets the stored board and starts again from the default. */
  reset(): void;
  subscribe(listener: () => void): () => void;
}

export function createBoardStore(key: string, spec: BoardSpec, makeDefault: () => BlockBoard): BoardStore {
  let current: BlockBoard | null = null;
  let currentText = "";
  const listeners = new Set<() => void>();
  const notify = () => {
    for (const listener of [...listeners]) listener();
  };
  const load = (): BlockBoard => {
    if (current) return current;
    current = readBoard(readText(key), spec) ?? makeDefault();
    currentText = JSON.stringify(current);
    return current;
  };
  const store: BoardStore = {
    spec,
    get: load,
    set(board) {
      load();
      const text = JSON.stringify(board);
      if (text === currentText) return;
      current = board;
      currentText = text;
      writeText(key, text);
      notify();
    },
    update(operation) {
      const next = operation(load());
      if (!next) return false;
      const before = currentText;
      store.set(next);
      return currentText !== before;
    },
    reset() {
      removeStored(key);
      current = makeDefault();
      currentText = JSON.stringify(current);
      notify();
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => void listeners.delete(listener);
    },
  };
  return store;
}

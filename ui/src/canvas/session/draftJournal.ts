// The draft journal: the latest unsaved graph of each environment, kept in browser storage so that
// a failed save or a closed window loses nothing. Storage failures are ignored.
import { readJson, writeText } from "../../shell/storage";
import type { GraphDocument } from "../../shared/graphDocument";

export const DRAFT_PREFIX = "velmar.draft.v1.";

export const draftKey = (id: string) => DRAFT_PREFIX + id;

export function writeDraft(id: string, graphText: string): void {
  writeText(draftKey(id), graphText);
}

export function removeDraft(id: string): void {
  try {
    globalThis.localStorage?.removeItem(draftKey(id));
  } catch {
    // Storage unavailable: the entry stays until a later write replaces it.
  }
}

type Json = Record<string, unknown>;

const isObject = (v: unknown): v is Json => typeof v === "object" && v !== null && !Array.isArray(v);
const finite = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v);
const text = (v: unknown): v is string => typeof v === "string";

const validNode = (n: unknown) => isObject(n) && text(n.id) && text(n.kind) && finite(n.x) && finite(n.y) && isObject(n.params);
const validEdge = (e: unknown) => isObject(e) && text(e.id) && text(e.source) && text(e.target);
const validViewport = (v: unknown) => isObject(v) && finite(v.x) && finite(v.y) && finite(v.zoom) && v.zoom > 0;

/** Whether a parsed draft is a document the page can take back. */
export function isValidDraft(value: unknown): value is GraphDocument {
  if (!isObject(value) || value.formatVersion !== 1) return false;
  const { nodes, edges, viewport } = value;
  return Array.isArray(nodes) && Array.isArray(edges) && validViewport(viewport) && nodes.every(validNode) && edges.every(validEdge);
}

/** The environment's stored draft when it is a valid document, else null. */
export function readDraft(id: string): GraphDocument | null {
  const value = readJson(draftKey(id));
  return isValidDraft(value) ? value : null;
}

import { invoke } from "../ipc";

export interface CatalogParam {
  id: string;
  default: unknown;
  min?: number;
  max?: number;
  step?: number;
  [field: string]: unknown;
}

export interface CatalogNode {
  kind: string;
  params: CatalogParam[];
  [field: string]: unknown;
}

export interface NodeCatalog {
  version: unknown;
  categories: unknown;
  groups: unknown;
  nodes: CatalogNode[];
  byKind: Map<string, CatalogNode>;
}

let pending: Promise<NodeCatalog> | null = null;

/** The node catalog, asked of the core once per page life; a failed answer is not kept. */
export function loadCatalog(): Promise<NodeCatalog> {
  pending ??= invoke<Omit<NodeCatalog, "byKind">>("catalog_get").then(
    (catalog) => ({ ...catalog, byKind: new Map(catalog.nodes.map((n) => [n.kind, n])) }),
    (reason) => {
      pending = null;
      throw reason;
    },
  );
  return pending;
}

/** Whether a value is acceptable for a numeric parameter with min, max and step. */
export function fitsParamStep(param: { min: number; max: number; step: number }, value: number): boolean {
  const { min, max, step } = param;
  if (!Number.isFinite(value) || value < min || value > max) return false;
  if (step === 1 && !Number.isInteger(value - min)) return false;
  const n = (value - min) / step;
  const total = (max - min) / step;
  return Math.abs(n - Math.round(n)) <= Math.max(16 * Number.EPSILON * total, 1e-9);
}

/** Each parameter's default, by parameter id. */
export function defaultParams(entry: { params: { id: string; default: unknown }[] }): Record<string, unknown> {
  return Object.fromEntries(entry.params.map((p) => [p.id, p.default]));
}

// The node catalog as the canvas reads it: every entry with its ports, parameters and flags filled
// in, so that the views never meet a missing list or flag.
//
//   const catalog = canvasCatalog(await loadCatalog());
//   catalog.byKind.get("official.rsi@1")?.outputs[0].type   // "series"
import type { NodeCatalog } from "../shell/commands/catalog";

export interface PortSpec {
  id: string;
  label: string;
  type: string;
  optional: boolean;
}

export interface NumberParamSpec {
  type: "number";
  id: string;
  label: string;
  default: number;
  min: number;
  max: number;
  step: number;
}

export interface ChoiceParamSpec {
  type: "choice";
  id: string;
  label: string;
  default: string;
  options: [string, string][];
}

export type ParamSpec = NumberParamSpec | ChoiceParamSpec;

export interface KindDocumentation {
  formula: string;
  warmup: string;
  missing: string;
  example: string;
}

export interface KindEntry {
  kind: string;
  label: string;
  description: string;
  category: string;
  group: string | null;
  executable: boolean;
  marketReference: boolean;
  hiddenFromLibrary: boolean;
  params: ParamSpec[];
  inputs: PortSpec[];
  outputs: PortSpec[];
  documentation: KindDocumentation | null;
  preview: unknown;
}

export interface CategorySpec {
  id: string;
  label: string;
}

export interface CanvasCatalog {
  categories: CategorySpec[];
  groups: string[];
  nodes: KindEntry[];
  byKind: ReadonlyMap<string, KindEntry>;
}

/** What the reader needs of an answer of `catalog_get`. */
export type CatalogAnswer = Pick<NodeCatalog, "categories" | "groups" | "nodes">;

type Json = Record<string, unknown>;

const isRecord = (v: unknown): v is Json => typeof v === "object" && v !== null && !Array.isArray(v);
const text = (v: unknown, fallback = ""): string => (typeof v === "string" ? v : fallback);
const number = (v: unknown, fallback: number): number => (typeof v === "number" && Number.isFinite(v) ? v : fallback);
const records = (v: unknown): Json[] => (Array.isArray(v) ? v.filter(isRecord) : []);

function port(p: Json): PortSpec {
  return { id: text(p.id), label: text(p.label, text(p.id)), type: text(p.type), optional: p.optional === true };
}

function param(p: Json): ParamSpec {
  const id = text(p.id);
  const label = text(p.label, id);
  if (p.type === "choice") {
    const options = (Array.isArray(p.options) ? p.options : [])
      .filter((o): o is unknown[] => Array.isArray(o) && typeof o[0] === "string")
      .map((o): [string, string] => [o[0] as string, text(o[1], o[0] as string)]);
    return { type: "choice", id, label, default: text(p.default, options[0]?.[0] ?? ""), options };
  }
  const min = number(p.min, -Number.MAX_SAFE_INTEGER);
  const max = number(p.max, Number.MAX_SAFE_INTEGER);
  const step = number(p.step, 0) > 0 ? (p.step as number) : 1;
  return { type: "number", id, label, default: number(p.default, min), min, max, step };
}

function documentation(d: unknown): KindDocumentation | null {
  if (!isRecord(d)) return null;
  return { formula: text(d.formula), warmup: text(d.warmup), missing: text(d.missing), example: text(d.example) };
}

function entry(n: Json): KindEntry {
  const kind = text(n.kind);
  return {
    kind,
    label: text(n.label, kind),
    description: text(n.description),
    category: text(n.category),
    group: typeof n.group === "string" && n.group !== "" ? n.group : null,
    executable: n.executable === true,
    marketReference: n.marketReference === true,
    hiddenFromLibrary: n.hiddenFromLibrary === true,
    params: records(n.params).map(param),
    inputs: records(n.inputs).map(port),
    outputs: records(n.outputs).map(port),
    documentation: documentation(n.documentation),
    preview: n.preview ?? null,
  };
}

const read = new WeakMap<object, CanvasCatalog>();

/** The canvas's reading of a catalog answer; the same answer always gives the same object. */
export function canvasCatalog(answer: CatalogAnswer): CanvasCatalog {
  const held = read.get(answer);
  if (held) return held;
  const nodes = records(answer.nodes).map(entry);
  const catalog: CanvasCatalog = {
    categories: records(answer.categories).map((c) => ({ id: text(c.id), label: text(c.label, text(c.id)) })),
    groups: Array.isArray(answer.groups) ? answer.groups.filter((g): g is string => typeof g === "string") : [],
    nodes,
    byKind: new Map(nodes.map((n) => [n.kind, n])),
  };
  read.set(answer, catalog);
  return catalog;
}

/** Whether a kind can take part in a calculation: in the catalog and executable. */
export function isExecutable(catalog: CanvasCatalog | null, kind: string | undefined): boolean {
  return kind !== undefined && catalog?.byKind.get(kind)?.executable === true;
}

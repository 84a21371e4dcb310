// What one strategy node shows, worked out from its kind, params and connections: the box's
// classes and look, the heading, the ports and the footer. The node view draws it as it is.
import { marketReferenceIdentity } from "../market/marketApi";
import { APPEARANCE_KEY, categoryAppearance, normalizeAppearance, type Appearance, type AppearancePreset } from "./appearance";
import type { KindEntry, PortSpec } from "./catalogView";
import { portColor } from "./graphMapping";

export interface PortFace {
  id: string;
  label: string;
  type: string;
  color: string;
  className: string;
  tooltip: string;
}

export interface KnownNodeFace {
  known: true;
  className: string;
  appearance: Appearance;
  tooltip: string;
  category: string;
  kicker: string;
  title: string;
  /** The market reference's context line, for market references only. */
  context: string | null;
  inputs: PortFace[];
  outputs: PortFace[];
  connectable: boolean;
  footer: { connected: boolean; text: string };
}

export interface UnknownNodeFace {
  known: false;
  className: string;
  kind: string;
}

export type NodeFace = KnownNodeFace | UnknownNodeFace;

export const UNAVAILABLE_TITLE = "Unavailable node";
export const INVALID_REFERENCE = "Invalid market reference";

const COMPACT_BELOW = 108;
const NARROW_BELOW = 160;
const DENSE_FROM = 3;

const classes = (parts: [string, boolean][]) => parts.filter(([, on]) => on).map(([c]) => c).join(" ");

/** A node's title: the instrument's symbol for a market reference, else the kind's label. */
export function nodeTitle(entry: KindEntry, params: Record<string, unknown>): string {
  if (!entry.marketReference) return entry.label;
  return marketReferenceIdentity(params)?.symbol ?? INVALID_REFERENCE;
}

/** The look a node has before its stored appearance: category sizes apply to kinds that calculate or reference a market. */
export function defaultAppearance(entry: KindEntry, preset: AppearancePreset, title: string): Appearance {
  const sized = entry.executable || entry.marketReference;
  return { ...categoryAppearance(preset, sized ? entry.category : undefined), tag: title };
}

export function nodeAppearance(entry: KindEntry, params: Record<string, unknown>, preset: AppearancePreset): Appearance {
  return normalizeAppearance(params[APPEARANCE_KEY], defaultAppearance(entry, preset, nodeTitle(entry, params)));
}

const capitalised = (text: string) => text.charAt(0).toUpperCase() + text.slice(1);

export function portFace(port: PortSpec): PortFace {
  return {
    id: port.id,
    label: capitalised(port.label),
    type: port.type,
    color: portColor(port.type),
    className: `is-port-${port.type}`,
    tooltip: `${port.label} (${port.type})`,
  };
}

function footer(entry: KindEntry, connectedInputs: ReadonlySet<string>): KnownNodeFace["footer"] {
  const required = entry.inputs.filter((i) => !i.optional);
  const connected = entry.inputs.filter((i) => connectedInputs.has(i.id)).length;
  const complete = entry.executable && required.every((i) => connectedInputs.has(i.id));
  if (entry.marketReference) return { connected: complete, text: "Instrument reference" };
  if (!entry.executable) return { connected: false, text: "Non-executable prototype" };
  if (entry.inputs.length === 0) return { connected: complete, text: "Source node" };
  if (required.length === 0 && connected === 0) return { connected: complete, text: "On the run candles" };
  return { connected: complete, text: `${connected} / ${entry.inputs.length} inputs connected` };
}

function context(params: Record<string, unknown>): string {
  const identity = marketReferenceIdentity(params);
  return `${identity?.assetClass || "Unavailable identity"} · ${identity?.quoteCurrency || "Unknown currency"}`;
}

/** The face of a node of kind `kind`; `connectedInputs` are the ids of its inputs that have a connection. */
export function nodeFace(
  kind: string,
  params: Record<string, unknown>,
  entry: KindEntry | undefined,
  preset: AppearancePreset,
  connectedInputs: ReadonlySet<string>,
  selected: boolean,
): NodeFace {
  if (!entry) return { known: false, className: classes([["strategy-node is-unknown", true], ["is-selected", selected]]), kind };
  const appearance = nodeAppearance(entry, params, preset);
  const title = nodeTitle(entry, params);
  return {
    known: true,
    className: classes([
      ["strategy-node", true],
      [`cat-${entry.category}`, true],
      ["is-selected", selected],
      ["is-compact", appearance.height < COMPACT_BELOW],
      ["is-narrow", appearance.width < NARROW_BELOW],
      ["is-dense", entry.inputs.length >= DENSE_FROM || entry.outputs.length >= DENSE_FROM],
    ]),
    appearance,
    tooltip: entry.description,
    category: entry.category,
    kicker: entry.marketReference ? "Market reference" : entry.executable ? entry.category : "Prototype",
    title,
    context: entry.marketReference ? context(params) : null,
    inputs: entry.inputs.map(portFace),
    outputs: entry.outputs.map(portFace),
    connectable: entry.executable,
    footer: footer(entry, connectedInputs),
  };
}

// What one strategy node shows, worked out from its kind, params and connections: the box's
// classes and look, the heading, the ports and the footer. The node view draws it as it is.
import { APPEARANCE_KEY, categoryAppearance, normalizeAppearance, type Appearance, type AppearancePreset } from "./appearance";
import type { KindEntry, PortSpec } from "./catalogView";
import { portColor } from "./graphMapping";
import { marketReferenceIdentity } from "./marketReference";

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
  compact: boolean;
  dense: boolean;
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
  const compact = appearance.height < COMPACT_BELOW;
  const dense = entry.inputs.length >= DENSE_FROM || entry.outputs.length >= DENSE_FROM;
  return {
    known: true,
    compact,
    dense,
    className: classes([
      ["strategy-node", true],
      [`cat-${entry.category}`, true],
      ["is-selected", selected],
      ["is-compact", compact],
      ["is-narrow", appearance.width < NARROW_BELOW],
      ["is-dense", dense],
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

/**
 * Where the full face's rows fall, in pixels from the top of the box's padding edge, worked out
 * from its style sheet (StrategyCanvas.css: rows at line height 1.3, the paddings, port rows of 20
 * or, when dense, 16 pixels). The far face draws no rows, and places its title bar and handles by
 * these figures, so that cables attach at the same points and the box keeps its height.
 */
export interface FarLayout {
  /** The height of the header, the far face's title bar. */
  bar: number;
  /** The centre of each input's and output's handle. */
  inputs: number[];
  outputs: number[];
  /** The box's height, borders included, at the least. */
  minHeight: number;
}

const LINE = 1.3;
/** A node box's border width. */
export const NODE_BORDER = 1;
const GLYPH = 18;
const KICKER = 10 * LINE;
const CONTEXT = 11 * LINE + 2;
const PORTS_PADDING = 4;
const FOOTER = NODE_BORDER + 4 + 11 * LINE + 6;

export function farLayout(face: KnownNodeFace): FarLayout {
  const heading = Math.max(GLYPH, (face.compact ? 0 : KICKER) + face.appearance.tagFontSize * LINE);
  const bar = (face.compact ? 6 : 8) + heading + 4;
  const portsTop = bar + (face.context === null ? 0 : CONTEXT) + PORTS_PADDING;
  const row = face.dense ? 16 : 20;
  const centres = (count: number) => Array.from({ length: count }, (_, i) => portsTop + (i + 0.5) * row);
  const rows = Math.max(face.inputs.length, face.outputs.length);
  const content = portsTop + rows * row + PORTS_PADDING + FOOTER;
  return {
    bar,
    inputs: centres(face.inputs.length),
    outputs: centres(face.outputs.length),
    minHeight: Math.max(face.appearance.height, content + 2 * NODE_BORDER),
  };
}

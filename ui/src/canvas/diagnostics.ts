// Plain words for a refusal of the core ("code: message"): a title and a piece of advice by code,
// with the node the text names; the raw text stays available as the technical details.
//
//   diagnostic("missing_input: Node n1 needs series.", graph, catalog)
//   // { code: "missing_input", title: "Connect the required inputs", advice: "Connect a source to every required input on “RSI”, then try again.", text }
import type { CanvasCatalog } from "./catalogView";
import type { GraphDocument } from "../shared/graphDocument";

export interface Diagnostic {
  code: string;
  title: string;
  advice: string;
  /** The refusal as it came. */
  text: string;
}

/** The page's own refusal of a connection it will not send to the core. */
export const PORT_RULE_MESSAGE = "Connect declared official output and input ports. Each input accepts one source.";
export const STALE_CONNECTION_MESSAGE = "The graph changed during validation. Connect again.";

type Advice = string | ((node: string | null) => string);

const ADVICE: Readonly<Record<string, { title: string; advice: Advice }>> = {
  missing_input: {
    title: "Connect the required inputs",
    advice: (node) => `Connect a source to every required input on ${node === null ? "this node" : `“${node}”`}, then try again.`,
  },
  occupied_input: {
    title: "This input already has a source",
    advice: "Disconnect its current connection before attaching another source.",
  },
  cycle: {
    title: "This connection creates a loop",
    advice: "Keep the calculation flowing in one direction without returning to an earlier node.",
  },
  shape: {
    title: "These data shapes do not match",
    advice: "Choose an output that supplies the data shape required by this input.",
  },
  unit: {
    title: "These units do not match",
    advice: "Connect data with compatible units. Currency and unit conversions must be explicit.",
  },
  time_alignment: {
    title: "These observations are not aligned",
    advice: "Check the instrument, timeframe, session and observation timestamps.",
  },
  parameter: {
    title: "Check the node parameters",
    advice: "Use the supported values and ranges shown in Properties.",
  },
  unavailable_node: {
    title: "This node cannot calculate",
    advice: "Market references, prototypes and unavailable historical nodes keep their saved data but do not execute.",
  },
};

const OTHER = {
  title: "The action could not be completed",
  advice: "Review the connection or node settings. The native diagnostic is available below.",
};

/** The code of a refusal text: after a leading "Error:", up to the first colon, trimmed. */
export function refusalCode(text: string): string {
  const body = text.replace(/^Error:\s*/, "");
  const colon = body.indexOf(":");
  return (colon < 0 ? body : body.slice(0, colon)).trim();
}

/** The label of the first node, in document order, whose id the text mentions; null without a catalog entry. */
function namedNode(text: string, graph: GraphDocument | null, catalog: CanvasCatalog | null): string | null {
  const node = graph?.nodes.find((n) => n.id !== "" && text.includes(n.id));
  return (node && catalog?.byKind.get(node.kind)?.label) ?? null;
}

export function diagnostic(text: string, graph: GraphDocument | null, catalog: CanvasCatalog | null): Diagnostic {
  const code = refusalCode(text);
  const known = Object.hasOwn(ADVICE, code) ? ADVICE[code] : OTHER;
  const advice = typeof known.advice === "function" ? known.advice(namedNode(text, graph, catalog)) : known.advice;
  return { code, title: known.title, advice, text };
}

// The market reference of a strategy node: the instrument identity its parameters carry.
//
//   const identity = marketReferenceIdentity(node.params);
//   const symbol = identity?.symbol ?? INVALID_REFERENCE;

/** An instrument identity stored in a market-reference node. */
export interface MarketReferenceIdentity {
  id: string;
  symbol: string;
  name: string;
  assetClass: string;
  quoteCurrency: string;
  availability: "api_not_configured";
}

const identityTexts = ["id", "symbol", "name", "assetClass", "quoteCurrency"] as const;
const maxIdentityText = 120;

const isRecord = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);

/** The identity in a node's `marketReference` parameter, or null when it is not a usable version 1 identity. */
export function marketReferenceIdentity(params: unknown): MarketReferenceIdentity | null {
  if (!isRecord(params)) return null;
  const reference = params.marketReference;
  if (!isRecord(reference) || reference.formatVersion !== 1) return null;
  const identity = reference.identity;
  if (!isRecord(identity) || identity.availability !== "api_not_configured") return null;
  for (const key of identityTexts) {
    const text = identity[key];
    if (typeof text !== "string" || [...text].length > maxIdentityText) return null;
  }
  const { id, symbol, name, assetClass, quoteCurrency } = identity as Record<(typeof identityTexts)[number], string>;
  return { id, symbol, name, assetClass, quoteCurrency, availability: "api_not_configured" };
}

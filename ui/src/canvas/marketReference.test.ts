import { describe, expect, it } from "vitest";
import { marketReferenceIdentity } from "./marketReference";

describe("market reference identity", () => {
  const identity = { id: "crypto:BTCUSDT", symbol: "BTCUSDT", name: "Bitcoin", assetClass: "Crypto", quoteCurrency: "USDT", availability: "api_not_configured" };
  const params = (reference: unknown) => ({ period: 14, marketReference: reference });

  it("answers a version 1 identity, with its fields only", () => {
    expect(marketReferenceIdentity(params({ formatVersion: 1, identity: { ...identity, extra: true } }))).toEqual(identity);
    expect(marketReferenceIdentity(params({ formatVersion: 1, identity: { ...identity, name: "é".repeat(120) } }))?.name).toHaveLength(120);
  });

  it.each([
    ["format version 2", { formatVersion: 2, identity }],
    ["format version as text", { formatVersion: "1", identity }],
    ["a name of 121 characters", { formatVersion: 1, identity: { ...identity, name: "x".repeat(121) } }],
    ["another availability", { formatVersion: 1, identity: { ...identity, availability: "live" } }],
    ["a missing field", { formatVersion: 1, identity: { ...identity, quoteCurrency: undefined } }],
    ["a number for a text", { formatVersion: 1, identity: { ...identity, symbol: 7 } }],
    ["no identity", { formatVersion: 1 }],
    ["an array", [1, identity]],
    ["nothing", undefined],
  ])("is null for %s", (_name, reference) => {
    expect(marketReferenceIdentity(params(reference))).toBeNull();
  });

  it("is null for parameters that are not an object", () => {
    expect(marketReferenceIdentity(null)).toBeNull();
    expect(marketReferenceIdentity("x")).toBeNull();
  });
});

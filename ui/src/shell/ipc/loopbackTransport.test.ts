import { describe, expect, it } from "vitest";
import { createLoopbackTransport } from "./loopbackTransport";

/** A response whose body arrives in the given pieces of bytes. */
function pieced(pieces: Uint8Array[], status = 200): Response {
  const body = new ReadableStream<Uint8Array>({
    start(controller) {
      for (const piece of pieces) controller.enqueue(piece);
      controller.close();
    },
  });
  return new Response(body, { status });
}

const transportAnswering = (response: () => Response) =>
  createLoopbackTransport({ origin: "http://127.0.0.1:4000", token: "t", fetch: async () => response() });

describe("loopback answers read as they arrive", () => {
  const value = { note: "scale 0–100 · ≥ 2×", pair: "Ωmega 😀", values: [1.5, null, -2] };
  const bytes = new TextEncoder().encode(JSON.stringify(value));

  it("gives the same value wherever the body is cut, a character's bytes split across pieces included", async () => {
    for (let cut = 0; cut <= bytes.length; cut++) {
      const t = transportAnswering(() => pieced([bytes.slice(0, cut), bytes.slice(cut)]));
      await expect(t.call("strategy_backtest_csv", {})).resolves.toEqual(value);
    }
    const bytewise = transportAnswering(() => pieced([...bytes].map((b) => Uint8Array.of(b))));
    await expect(bytewise.call("strategy_backtest_csv", {})).resolves.toEqual(value);
  });

  it("keeps a character whose bytes straddle the pieces a long body is decoded in", async () => {
    const long = { text: `${"x".repeat(65_535 - '{"text":"'.length)}–${"y".repeat(70_000)}` };
    const encoded = new TextEncoder().encode(JSON.stringify(long));
    expect(encoded[65_535]).toBe(0xe2);
    await expect(transportAnswering(() => pieced([encoded])).call("strategy_run_load", {})).resolves.toEqual(long);
  });

  it.each([
    ["a refusal's text", pieced([new TextEncoder().encode('"the dataset does not exist"')], 400), "the dataset does not exist"],
    ["an error that is not JSON", pieced([new TextEncoder().encode("<html>")], 502), "The core answered HTTP 502."],
  ])("rejects with %s", async (_, response, text) => {
    await expect(transportAnswering(() => response).call("dataset_closes", {})).rejects.toBe(text);
  });

  it("answers undefined for a success whose body is no JSON, as for an empty one", async () => {
    await expect(transportAnswering(() => pieced([Uint8Array.of(0x7b)])).call("x", {})).resolves.toBeUndefined();
    await expect(transportAnswering(() => new Response(null)).call("x", {})).resolves.toBeUndefined();
  });
});

import { describe, expect, it } from "vitest";
import { createLoopbackTransport } from "./loopbackTransport";

/** A response whose body arrives in the given pieces of bytes, as chunks or as a byte stream. */
function pieced(pieces: Uint8Array[], status = 200, bytes = false): Response {
  const body = new ReadableStream<Uint8Array>({
    type: bytes ? "bytes" : undefined,
    start(controller) {
      for (const piece of pieces) if (!bytes || piece.length > 0) controller.enqueue(piece);
      controller.close();
    },
  } as UnderlyingDefaultSource<Uint8Array>);
  return new Response(body, { status });
}

const transportAnswering = (response: () => Response) =>
  createLoopbackTransport({ origin: "http://127.0.0.1:4000", token: "t", fetch: async () => response() });

describe.each([
  ["chunks", false],
  ["a byte stream", true],
])("loopback answers read as they arrive in %s", (_, bytes) => {
  const value = { note: "scale 0–100 · ≥ 2×", pair: "Ωmega 😀", values: [1.5, null, -2] };
  const encoded = new TextEncoder().encode(JSON.stringify(value));

  it("gives the same value wherever the body is cut, a character's bytes split across pieces included", async () => {
    for (let cut = 0; cut <= encoded.length; cut++) {
      const t = transportAnswering(() => pieced([encoded.slice(0, cut), encoded.slice(cut)], 200, bytes));
      await expect(t.call("strategy_backtest_csv", {})).resolves.toEqual(value);
    }
    const bytewise = transportAnswering(() => pieced([...encoded].map((b) => Uint8Array.of(b)), 200, bytes));
    await expect(bytewise.call("strategy_backtest_csv", {})).resolves.toEqual(value);
  });

  it("keeps a long body whole: a character straddling the decoded pieces, megabytes past the read buffer", async () => {
    const long = {
      text: `${"x".repeat(65_535 - '{"text":"'.length)}–${"y".repeat(70_000)}`,
      values: Array.from({ length: 400_000 }, (_, i) => i * 1.5),
    };
    const text = new TextEncoder().encode(JSON.stringify(long));
    expect(text[65_535]).toBe(0xe2);
    expect(text.length).toBeGreaterThan(3 * 1024 * 1024);
    await expect(transportAnswering(() => pieced([text], 200, bytes)).call("strategy_run_load", {})).resolves.toEqual(long);
  });

  it.each([
    ["a refusal's text", '"the dataset does not exist"', 400, "the dataset does not exist"],
    ["an error that is not JSON", "<html>", 502, "The core answered HTTP 502."],
  ])("rejects with %s", async (_, body, status, text) => {
    const response = () => pieced([new TextEncoder().encode(body)], status, bytes);
    await expect(transportAnswering(response).call("dataset_closes", {})).rejects.toBe(text);
  });

  it("answers undefined for a success whose body is no JSON, as for an empty one", async () => {
    await expect(transportAnswering(() => pieced([Uint8Array.of(0x7b)], 200, bytes)).call("x", {})).resolves.toBeUndefined();
    await expect(transportAnswering(() => new Response(null)).call("x", {})).resolves.toBeUndefined();
  });
});

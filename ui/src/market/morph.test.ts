import { afterEach, describe, expect, it, vi } from "vitest";
import { morph } from "./morph";

// A document stand-in: the root's attributes, visibility and an optional view transition.
function installDocument({ transitions = true, visible = true, reduced = false } = {}) {
  const attributes = new Map<string, string>();
  let finish!: () => void;
  const finished = new Promise<void>((resolve) => (finish = resolve));
  const startViewTransition = vi.fn((change: () => void) => {
    change();
    return { finished };
  });
  const doc = {
    visibilityState: visible ? "visible" : "hidden",
    documentElement: {
      setAttribute: (k: string, v: string) => void attributes.set(k, v),
      removeAttribute: (k: string) => void attributes.delete(k),
    },
    ...(transitions ? { startViewTransition } : {}),
  };
  vi.stubGlobal("document", doc);
  vi.stubGlobal("matchMedia", (query: string) => ({ matches: reduced && query.includes("reduce") }));
  return { attributes, startViewTransition, finish: () => finish() };
}

afterEach(() => vi.unstubAllGlobals());

describe("morph", () => {
  it("marks the root while the view transition runs", async () => {
    const { attributes, startViewTransition, finish } = installDocument();
    const change = vi.fn(() => expect(attributes.get("data-morphing")).toBe("true"));
    morph(change);
    expect(startViewTransition).toHaveBeenCalledTimes(1);
    expect(change).toHaveBeenCalledTimes(1);
    finish();
    await new Promise((r) => setTimeout(r, 0));
    expect(attributes.has("data-morphing")).toBe(false);
  });

  it.each([
    ["without view transitions", { transitions: false }],
    ["in a hidden document", { visible: false }],
    ["with reduced motion", { reduced: true }],
  ])("applies the change at once %s", (_name, options) => {
    const { attributes, startViewTransition } = installDocument(options);
    const change = vi.fn();
    morph(change);
    expect(change).toHaveBeenCalledTimes(1);
    expect(startViewTransition).not.toHaveBeenCalled();
    expect(attributes.size).toBe(0);
  });

  it("applies the change at once when the transition cannot start", () => {
    const { attributes, startViewTransition } = installDocument();
    startViewTransition.mockImplementationOnce(() => {
      throw new Error("InvalidStateError");
    });
    const change = vi.fn();
    morph(change);
    expect(change).toHaveBeenCalledTimes(1);
    expect(attributes.size).toBe(0);
  });

  it("clears the mark when the transition fails", async () => {
    const { attributes, startViewTransition } = installDocument();
    startViewTransition.mockImplementationOnce((change: () => void) => {
      change();
      return { finished: Promise.reject(new Error("aborted")) };
    });
    morph(() => {});
    await new Promise((r) => setTimeout(r, 0));
    expect(attributes.size).toBe(0);
  });
});

import { afterEach, describe, expect, it } from "vitest";
import { setTransport } from "../ipc";
import { createFakeCore } from "../ipc/fakeTransport";
import { defaultParams, fitsParamStep, loadCatalog } from "./catalog";

afterEach(() => setTransport(null));

describe("fitsParamStep", () => {
  const tenths = { min: 0, max: 1, step: 0.1 };
  const whole = { min: 1, max: 10, step: 1 };
  it.each([
    [tenths, 0.3, true],
    [tenths, 0.7, true],
    [tenths, 1, true],
    [tenths, 0.35, false],
    [tenths, 1.1, false],
    [tenths, -0.1, false],
    [tenths, Number.NaN, false],
    [whole, 2.5, false],
    [whole, 10, true],
    [whole, Infinity, false],
    [{ min: 0.5, max: 5, step: 0.25 }, 1.75, true],
  ])("%j with %d is %s", (param, value, ok) => {
    expect(fitsParamStep(param, value)).toBe(ok);
  });
});

describe("loadCatalog", () => {
  const catalog = { version: 1, categories: [], groups: [], nodes: [{ kind: "math.add@1", params: [] }] };

  it("drops a failed answer, then asks once and indexes the nodes by kind", async () => {
    let fail = true;
    const core = createFakeCore({
      catalog_get: () => {
        if (fail) throw "catalog: not ready";
        return catalog;
      },
    });
    setTransport(core);
    await expect(loadCatalog()).rejects.toBe("catalog: not ready");
    fail = false;
    const [a, b] = await Promise.all([loadCatalog(), loadCatalog()]);
    expect(a).toBe(b);
    expect(a.byKind.get("math.add@1")).toEqual(catalog.nodes[0]);
    await loadCatalog();
    expect(core.calls.filter((c) => c.name === "catalog_get")).toHaveLength(2);
  });
});

it("defaultParams maps ids to defaults", () => {
  expect(defaultParams({ params: [{ id: "period", default: 14 }, { id: "source", default: "close" }] })).toEqual({
    period: 14,
    source: "close",
  });
});

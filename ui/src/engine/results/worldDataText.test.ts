import { describe, expect, it } from "vitest";
import type { WorldInputs } from "../runReport";
import { backtestRun } from "../testdata/reportFixtures";
import { worldDataText } from "./worldDataText";

const HASH = "0123456789abcdef".repeat(4);

/** The World inputs a run that reads World series carries (the core writes none without World data). */
const world: WorldInputs = {
  source: "Public data snapshot",
  snapshotSha256: HASH,
  generatedAt: Date.UTC(2024, 4, 2, 9),
  series: [
    {
      id: "us.cpi",
      title: "US consumer prices",
      unit: "index points",
      sourceName: "Bureau of Labor Statistics",
      license: "public domain",
      rule: "  Monthly,\n released mid-month.  ",
      points: [[1, 2], [3, 4]],
      knownUntil: Date.UTC(2024, 3, 10),
    },
    {
      id: "fed.rate",
      title: "Fed funds rate",
      unit: "percent",
      sourceName: "Federal Reserve",
      license: "public domain",
      points: [[1, 5.5]],
      knownUntil: Date.UTC(2024, 3, 30),
    },
  ],
};

describe("the World data a run read", () => {
  it("is absent from the core's run without World data", () => {
    expect(backtestRun().worldData ?? null).toBeNull();
  });

  it("gives a line per series with white space collapsed, and the snapshot line with the full digest", () => {
    expect(worldDataText(world)).toEqual({
      series: [
        "US consumer prices, in index points, from Bureau of Labor Statistics (public domain). Monthly, released mid-month. 2 values in reach of these candles, collected until 10 Apr 2024.",
        "Fed funds rate, in percent, from Federal Reserve (public domain). 1 value in reach of these candles, collected until 30 Apr 2024.",
      ],
      snapshot: `World data snapshot of 2 May 2024, SHA-256 ${HASH}. A value counts from when it was published, never from the day it measures. It describes this data, not the future.`,
    });
  });
});

import { describe, expect, it } from "vitest";
import type { AblationComponent, AblationSection } from "../runReport";
import { ablationRun } from "../testdata/reportFixtures";
import {
  ablationFooter,
  ablationHeadline,
  ablationSpanNote,
  componentKey,
  contributionBar,
  contributionScale,
  contributionText,
  drawdownNote,
  tradesNote,
} from "./ablationText";

/** The core's ablation, with each component's contribution and effect set as given (the rest as the core wrote it). */
function ablationWith(...parts: [effect: string, contribution: number][]): AblationSection {
  const ablation = ablationRun().ablation!;
  const model = ablation.components[0];
  ablation.components = parts.map(([effect, contribution], i) => ({
    ...(ablation.components[i] ?? model),
    label: `Condition ${i + 1}`,
    effect,
    returnContributionPp: contribution,
    sameTrades: effect === "none",
  }));
  return ablation;
}

describe("the ablation of the core", () => {
  it("names a component for each part and keys every row apart", () => {
    const { components } = ablationRun().ablation!;
    expect(components.length).toBeGreaterThan(1);
    const keys = components.map(componentKey);
    expect(new Set(keys).size).toBe(keys.length);
  });

  it("labels a part by its tag, which may hold any user text", () => {
    const labels = ablationRun().ablation!.components.map((c) => c.label);
    expect(labels).toContain(`RSI < 45 & "dip"`);
  });

  it("notes the span of candles every row trades", () => {
    const ablation = ablationRun().ablation!;
    expect(ablationSpanNote(ablation)).toBe("1 Mar 2024 \u2192 8 Jun 2024 \u00b7 every row on the same candles");
    expect(ablationSpanNote({ ...ablation, outOfSampleExcluded: true })).toContain(" \u00b7 in-sample only \u00b7 ");
  });
});

describe("the headline", () => {
  it.each<[string, [string, number][], string]>([
    ["a part that helped by 0.004 pp", [["helped", 0.004]], "Condition 1 adds the most: +0.00 pp of return."],
    ["parts that changed nothing", [["none", 0], ["none", 0]], "No part changed a single trade on this data."],
    ["a part that hurt the most", [["helped", 1], ["hurt", -2.5]], "Condition 2 costs the most: removing it would add 2.50 pp."],
    ["one hurting part after the best", [["helped", 3.2], ["hurt", -1], ["none", 0]], "Condition 1 adds the most: +3.20 pp of return. Condition 2 costs return on this data."],
    ["several hurting parts", [["hurt", -1], ["helped", 2], ["hurt", -0.5]], "Condition 2 adds the most: +2.00 pp of return. 2 parts cost return on this data."],
    ["equal contributions, in report order", [["hurt", -2], ["helped", 2]], "Condition 1 costs the most: removing it would add 2.00 pp."],
    ["effect none beats a larger contribution", [["none", 9], ["helped", 0.5]], "Condition 2 adds the most: +0.50 pp of return."],
  ])("for %s", (_, parts, text) => {
    expect(ablationHeadline(ablationWith(...parts))).toBe(text);
  });

  it("says there is nothing to remove without components", () => {
    expect(ablationHeadline({ ...ablationRun().ablation!, components: [] })).toBe("Nothing to remove in this strategy.");
  });
});

describe("the contribution cell", () => {
  it.each<[string, number, string]>([
    ["none", 0, "No effect"],
    ["none", 3, "No effect"],
    ["helped", 0.004, "Under 0.01 pp"],
    ["hurt", -0.0049, "Under 0.01 pp"],
    ["helped", 0.005, "+0.01 pp"],
    ["hurt", -1234.5, "\u22121,234.50 pp"],
  ])("of effect %s and %s pp reads %s", (effect, c, text) => {
    expect(contributionText({ effect, returnContributionPp: c })).toBe(text);
  });

  it("still lists every row with No effect when nothing changed", () => {
    const ablation = ablationWith(["none", 0], ["none", 0], ["none", 0]);
    expect(ablation.components.map(contributionText)).toEqual(["No effect", "No effect", "No effect"]);
  });

  it("draws bars against the largest contribution, but at least 1 pp", () => {
    const small = ablationWith(["helped", 0.25], ["hurt", -0.5]).components;
    expect(contributionScale(small)).toBe(1);
    expect(small.map((c) => contributionBar(c.returnContributionPp, 1))).toEqual([
      { widthPct: 12.5, right: true },
      { widthPct: 25, right: false },
    ]);
    const large = ablationWith(["helped", 4], ["hurt", -8]).components;
    expect(contributionScale(large)).toBe(8);
    expect(contributionBar(-8, 8)).toEqual({ widthPct: 50, right: false });
    expect(contributionBar(0, 8)).toEqual({ widthPct: 0, right: true });
  });
});

describe("the notes of a row", () => {
  it.each<[number, string]>([
    [0.004, ""],
    [0.005, "0.01 pp deeper"],
    [-2.345, "2.35 pp shallower"],
  ])("a drawdown change of %s pp reads %j", (pp, text) => {
    expect(drawdownNote(pp)).toBe(text);
  });

  it.each<[Pick<AblationComponent, "sameTrades" | "tradeDifference">, string]>([
    [{ sameTrades: true, tradeDifference: 0 }, "Same trades"],
    [{ sameTrades: false, tradeDifference: 3 }, "3 fewer"],
    [{ sameTrades: false, tradeDifference: -1200 }, "1,200 more"],
  ])("%j reads %j", (row, text) => {
    expect(tradesNote(row)).toBe(text);
  });
});

describe("the footer", () => {
  it("warns about chance for a low sample and always ends on the future", () => {
    const ablation = ablationRun().ablation!;
    const base =
      "Contribution is the whole strategy's return minus the return without that part, in percentage points, with the same USDT capital, fee and slippage.";
    ablation.whole.lowSample = false;
    expect(ablationFooter(ablation, "USDT")).toBe(`${base} It describes this data, not the future.`);
    ablation.whole = { ...ablation.whole, lowSample: true, trades: 12 };
    expect(ablationFooter(ablation, "USDT")).toBe(
      `${base} With 12 trades, differences between rows are easily explained by chance. It describes this data, not the future.`,
    );
  });
});

// What each part of a strategy contributes: the headline and the rows of the ablation table, shared
// by the Ablation card and the HTML report.
import { profitFactorText } from "../runFormat";
import type { AblationComponent, AblationSection, Metrics } from "../runReport";
import { count, dayDate, largestAbs, percent, signed, twoDecimal } from "./resultFormat";

export const roleLabels: Record<string, string> = {
  entry: "Entry filter",
  exit: "Exit",
  entry_and_exit: "Entry and exit",
  risk_rule: "Risk rule",
};

export const effectLabels: Record<string, string> = {
  helped: "Added return",
  hurt: "Cost return",
  none: "No effect",
};

export const roleLabel = (role: string): string => roleLabels[role] ?? role;
export const effectLabel = (effect: string): string => effectLabels[effect] ?? effect;

const MIDDLE_DOT = " \u00b7 ";
const ARROW = " \u2192 ";

/** The sentence over the ablation table. */
export function ablationHeadline(ablation: AblationSection): string {
  const components = ablation.components ?? [];
  if (components.length === 0) return "Nothing to remove in this strategy.";
  const ranked = components
    .filter((c) => c.effect !== "none")
    .map((c, i) => ({ c, i }))
    .sort((a, b) => Math.abs(b.c.returnContributionPp) - Math.abs(a.c.returnContributionPp) || a.i - b.i)
    .map(({ c }) => c);
  if (ranked.length === 0) return "No part changed a single trade on this data.";
  const first = ranked[0];
  if (first.effect !== "helped") {
    return `${first.label} costs the most: removing it would add ${twoDecimal(-first.returnContributionPp)} pp.`;
  }
  const headline = `${first.label} adds the most: ${signed(first.returnContributionPp, " pp")} of return.`;
  const hurting = components.filter((c) => c.effect === "hurt");
  if (hurting.length === 0) return headline;
  const costs = hurting.length === 1 ? `${hurting[0].label} costs return` : `${hurting.length} parts cost return`;
  return `${headline} ${costs} on this data.`;
}

/** The note under the table's heading: the span of candles every row trades. */
export function ablationSpanNote(ablation: AblationSection): string {
  const span = `${dayDate(ablation.fromTime)}${ARROW}${dayDate(ablation.toTime)}`;
  return `${span}${ablation.outOfSampleExcluded ? " \u00b7 in-sample only" : ""} \u00b7 every row on the same candles`;
}

/** The contribution cell's text: "No effect", "Under 0.01 pp" or the signed contribution. */
export function contributionText(c: Pick<AblationComponent, "effect" | "returnContributionPp">): string {
  if (c.effect === "none") return "No effect";
  if (Math.abs(c.returnContributionPp) < 0.005) return "Under 0.01 pp";
  return signed(c.returnContributionPp, " pp");
}

/** The scale of the contribution bars: the largest absolute contribution, at least 1 pp. */
export const contributionScale = (components: AblationComponent[]): number =>
  largestAbs(components.map((c) => c.returnContributionPp), 1);

/** The bar of a contribution: its width in percent of the cell and whether it grows right from the centre. */
export function contributionBar(contribution: number, scale: number): { widthPct: number; right: boolean } {
  const share = Math.min(100, (Math.abs(contribution) / scale) * 100);
  return { widthPct: (Number.isFinite(share) ? share : 0) / 2, right: !(contribution < 0) };
}

/** The note under a component's label: its detail and its removal, or the removal alone. */
export const componentNote = (c: AblationComponent): string => (c.detail ? `${c.detail}${MIDDLE_DOT}${c.removal}` : c.removal);

/** "{x} pp deeper" or "{x} pp shallower", or nothing for a change under 0.005 pp. */
export function drawdownNote(drawdownContributionPp: number): string {
  if (!(Math.abs(drawdownContributionPp) >= 0.005)) return "";
  return `${twoDecimal(Math.abs(drawdownContributionPp))} pp ${drawdownContributionPp > 0 ? "deeper" : "shallower"}`;
}

/** "Same trades", "{d} fewer" or "{d} more". */
export function tradesNote(row: { sameTrades: boolean; tradeDifference: number }): string {
  if (row.sameTrades) return "Same trades";
  if (row.tradeDifference > 0) return `${count(row.tradeDifference)} fewer`;
  if (row.tradeDifference < 0) return `${count(-row.tradeDifference)} more`;
  return "";
}

/** The key of a component's row: its column, node, rule or label. */
export const componentKey = (c: AblationComponent): string => c.column ?? c.nodeId ?? c.rule ?? c.label;

export const maxDrawdownText = (m: Metrics): string => percent(m.maxDrawdownPct);
export const metricsProfitFactor = (m: Metrics): string => profitFactorText(m.profitFactor);

/** The footer of the Ablation card. */
export function ablationFooter(ablation: AblationSection, currency: string): string {
  const base = `Contribution is the whole strategy's return minus the return without that part, in percentage points, with the same ${currency} capital, fee and slippage.`;
  const sample = ablation.whole?.lowSample
    ? ` With ${count(ablation.whole.trades)} trades, differences between rows are easily explained by chance.`
    : "";
  return `${base}${sample} It describes this data, not the future.`;
}

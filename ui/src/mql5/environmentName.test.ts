import { expect, it } from "vitest";
import { environmentName } from "./environmentName";

it.each([
  ["my:robot 2.mq5", "my robot 2 from MQL5"],
  [null, "Expert Advisor from MQL5"],
  ["???.mq5", "Expert Advisor from MQL5"],
  ['<a|b>"c\\d/e*f.mq5', "a b c d e f from MQL5"],
  ["a\tb \u0001 c.mq4", "a b c from MQL5"],
  ["robot.v2.mq5", "robot.v2 from MQL5"],
  ["robot", "robot from MQL5"],
  [`${"a".repeat(70)}.mq5`, `${"a".repeat(60)} from MQL5`],
  [`${"é".repeat(59)}😀.mq5`, `${"é".repeat(59)} from MQL5`],
  [`${"é".repeat(58)}😀.mq5`, `${"é".repeat(58)}😀 from MQL5`],
])("%j builds %j", (fileName, name) => {
  expect(environmentName(fileName)).toBe(name);
});

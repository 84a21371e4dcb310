import { expect, it } from "vitest";
import { uniqueName } from "./uniqueName";

it.each([
  [[], "New folder"],
  [["new folder"], "New folder 2"],
  [["New folder", "NEW FOLDER 2", "Other"], "New folder 3"],
])("siblings %j give %s", (siblings, name) => {
  expect(uniqueName("New folder", siblings)).toBe(name);
});

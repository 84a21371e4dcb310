import { expect, it } from "vitest";
import type { KeyPress } from "../commands/chord";
import { isReloadKey } from "./reloadPage";

const UNMODIFIED: KeyPress = { key: "", code: "", ctrlKey: false, altKey: false, shiftKey: false, metaKey: false, isComposing: false };
const press = (key: string, mods: Partial<KeyPress> = {}): KeyPress => ({ ...UNMODIFIED, key, ...mods });

it.each([
  ["Ctrl+R", press("r", { ctrlKey: true }), true],
  ["Ctrl+R with Caps Lock", press("R", { ctrlKey: true }), true],
  ["F5", press("F5"), true],
  ["R alone", press("r"), false],
  ["Ctrl+Shift+R", press("R", { ctrlKey: true, shiftKey: true }), false],
  ["Ctrl+Alt+R", press("r", { ctrlKey: true, altKey: true }), false],
  ["Ctrl+F5", press("F5", { ctrlKey: true }), false],
  ["while composing", press("r", { ctrlKey: true, isComposing: true }), false],
])("%s reloads: %s", (_, e, reloads) => {
  expect(isReloadKey(e)).toBe(reloads);
});

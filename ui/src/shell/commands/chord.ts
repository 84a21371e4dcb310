/** What the shortcut matcher reads of a key press. */
export interface KeyPress {
  key: string;
  code: string;
  ctrlKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
  metaKey: boolean;
  isComposing: boolean;
}

const MODIFIER_KEYS = new Set(["Control", "Shift", "Alt", "AltGraph"]);
const DIGIT_CODE = /^(?:Digit|Numpad)([0-9])$/;

/** The chord text of a key press ("Ctrl+Alt+Shift+key"), or null for presses that never match. */
export function chordOf(e: KeyPress): string | null {
  if (e.isComposing || e.metaKey || MODIFIER_KEYS.has(e.key)) return null;
  // With Alt held the layout may turn a digit into another character; the physical key decides.
  const digit = e.altKey ? DIGIT_CODE.exec(e.code)?.[1] : undefined;
  const key = digit ?? e.key.toLowerCase();
  return `${e.ctrlKey ? "Ctrl+" : ""}${e.altKey ? "Alt+" : ""}${e.shiftKey ? "Shift+" : ""}${key}`;
}

export const EDITABLE_SELECTOR =
  'input, textarea, select, [contenteditable]:not([contenteditable="false"]), [role="textbox"], [role="menu"], [role="dialog"]';

/** Form fields, editable content, text boxes, open menus and dialogs keep their keys. */
export function isEditableTarget(target: EventTarget | null): boolean {
  const el = target as { closest?: (selector: string) => unknown } | null;
  return typeof el?.closest === "function" && el.closest(EDITABLE_SELECTOR) !== null;
}

import { describe, expect, it, vi } from "vitest";
import { testCommand } from "../../testing/testCommand";
import { chordOf, type KeyPress } from "./chord";
import { CommandRegistry } from "./commandRegistry";

const press = (over: Partial<KeyPress>): KeyPress => ({
  key: "",
  code: "",
  ctrlKey: false,
  altKey: false,
  shiftKey: false,
  metaKey: false,
  isComposing: false,
  ...over,
});

const command = testCommand;

describe("chordOf", () => {
  it.each([
    [{ key: "Z", code: "KeyZ", ctrlKey: true, shiftKey: true }, "Ctrl+Shift+z"],
    [{ key: "&", code: "Digit1", ctrlKey: true, altKey: true }, "Ctrl+Alt+1"],
    [{ key: "End", code: "Numpad1", ctrlKey: true, altKey: true }, "Ctrl+Alt+1"],
    [{ key: "&", code: "Digit1", ctrlKey: true }, "Ctrl+&"],
    [{ key: "`", code: "Backquote", ctrlKey: true }, "Ctrl+`"],
    [{ key: "Escape", code: "Escape" }, "escape"],
    [{ key: "Shift", code: "ShiftLeft", shiftKey: true }, null],
    [{ key: "AltGraph", code: "AltRight" }, null],
    [{ key: "n", code: "KeyN", metaKey: true }, null],
    [{ key: "n", code: "KeyN", ctrlKey: true, isComposing: true }, null],
  ])("%j gives %j", (over, chord) => {
    expect(chordOf(press(over))).toBe(chord);
  });
});

describe("CommandRegistry", () => {
  it("matches shortcuts ignoring case, first available registration first", () => {
    const registry = new CommandRegistry();
    const first = vi.fn();
    const second = vi.fn();
    let firstOn = true;
    registry.register([
      command("a", { shortcuts: ["Ctrl+Shift+Z"], run: first, enabled: () => firstOn }),
      command("b", { shortcuts: ["Ctrl+Y", "Ctrl+Shift+Z"], run: second }),
      command("c", { shortcuts: ["Shift+Ctrl+Z"] }),
    ]);
    const z = press({ key: "Z", code: "KeyZ", ctrlKey: true, shiftKey: true });
    expect(registry.shortcut(z, false)).toBe(true);
    expect(first).toHaveBeenCalledTimes(1);
    firstOn = false;
    expect(registry.shortcut(z, false)).toBe(true);
    expect(second).toHaveBeenCalledTimes(1);
    expect(registry.shortcut(z, true)).toBe(false);
    expect(registry.shortcut(press({ key: "q", code: "KeyQ", ctrlKey: true }), false)).toBe(false);
  });

  it("runs context commands only in their context", () => {
    const registry = new CommandRegistry();
    const undo = vi.fn();
    registry.register([command("graph.undo", { context: "strategy", shortcuts: ["Ctrl+Z"], run: undo })]);
    const ctrlZ = press({ key: "z", code: "KeyZ", ctrlKey: true });
    registry.setContext("explorer");
    expect(registry.shortcut(ctrlZ, false)).toBe(false);
    registry.setContext("strategy");
    expect(registry.shortcut(ctrlZ, false)).toBe(true);
    expect(undo).toHaveBeenCalledOnce();
  });

  it("refuses a list holding a registered id and keeps itself as it was", () => {
    const registry = new CommandRegistry();
    registry.register([command("x")]);
    expect(() => registry.register([command("y"), command("x")])).toThrow("Duplicate command: x");
    expect(() => registry.register([command("z"), command("z")])).toThrow("Duplicate command: z");
    expect(registry.list().map((c) => c.id)).toEqual(["x"]);
  });

  it("counts revisions, and a removed list registered again goes to the end", () => {
    const registry = new CommandRegistry();
    const listener = vi.fn();
    registry.subscribe(listener);
    const remove = registry.register([command("a")]);
    registry.register([command("b")]);
    remove();
    registry.register([command("a")]);
    expect(registry.list().map((c) => c.id)).toEqual(["b", "a"]);
    expect(registry.getSnapshot()).toBe(4);
    expect(listener).toHaveBeenCalledTimes(4);
    registry.setContext("global");
    expect(registry.getSnapshot()).toBe(4);
  });

  it("executes only available commands, and a throwing run skips the refresh", () => {
    const registry = new CommandRegistry();
    registry.register([
      command("hidden", { visible: () => false }),
      command("boom", {
        run: () => {
          throw new Error("boom");
        },
      }),
    ]);
    const before = registry.getSnapshot();
    expect(registry.execute("hidden")).toBe(false);
    expect(registry.execute("missing")).toBe(false);
    expect(() => registry.execute("boom")).toThrow("boom");
    expect(registry.getSnapshot()).toBe(before);
  });
});

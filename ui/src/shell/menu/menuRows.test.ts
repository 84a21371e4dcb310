import { describe, expect, it } from "vitest";
import { testCommand } from "../../testing/testCommand";
import { CommandRegistry } from "../commands/commandRegistry";
import { menuRows, shownMenus } from "./menuRows";

const command = testCommand;

describe("menu rows", () => {
  it("shows menus with any command, listed or not, and never an unnamed Help", () => {
    const registry = new CommandRegistry();
    registry.register([command("t", { menu: "Tools", visible: () => false }), command("f", { menu: "File" })]);
    expect(shownMenus(registry)).toEqual(["File", "Tools"]);
    expect(menuRows(registry, "Tools")).toEqual([]);
  });

  it("puts a heading before each new section and staggers rows up to 14", () => {
    const registry = new CommandRegistry();
    registry.register([
      command("a", { shortcuts: ["Ctrl+J", "Ctrl+K"], checked: () => true }),
      ...Array.from({ length: 15 }, (_, i) => command(`t${i}`, { section: "Theme" })),
      command("z", { context: "strategy" }),
    ]);
    const rows = menuRows(registry, "View");
    expect(rows[0]).toMatchObject({ kind: "item", hint: "Ctrl+J", checked: true, enabled: true, stagger: 0 });
    expect(rows[1]).toEqual({ kind: "section", text: "Theme", stagger: 1 });
    expect(rows.filter((r) => r.kind === "section")).toHaveLength(1);
    expect(rows.at(-1)).toMatchObject({ kind: "item", stagger: 14, enabled: false, hint: "" });
  });
});

import { createElement } from "react";
import { renderToStaticMarkup } from "react-dom/server";
import { describe, expect, it } from "vitest";
import type { ExplorerItem } from "../shared/explorerItem";
import { ancestorPath, buildTreeRows, childrenByParent, guideSegments } from "./explorerTree";
import { TreeGuides } from "./TreeGuides";

const folder = (id: string, name: string, parent: string | null = null): ExplorerItem => ({ id, parent, kind: "folder", name });
const env = (id: string, name: string, parent: string | null = null): ExplorerItem => ({ id, parent, kind: "environment", name });

const names = (items: ExplorerItem[]) => (childrenByParent(items).get(null) ?? []).map((i) => i.name);

describe("sibling order", () => {
  it.each([
    ["folders before environments", [env("1", "A"), folder("2", "Z")], ["Z", "A"]],
    ["digit runs by value", [env("1", "Run 10"), env("2", "Run 2"), env("3", "Run 1")], ["Run 1", "Run 2", "Run 10"]],
    ["case ignored", [env("1", "beta"), env("2", "Alpha")], ["Alpha", "beta"]],
    ["accent-only differences keep listing order", [env("1", "Résumé"), env("2", "Resume"), env("3", "Abc")], ["Abc", "Résumé", "Resume"]],
    ["… either way round", [env("1", "Resume"), env("2", "Résumé")], ["Resume", "Résumé"]],
  ])("%s", (_, items, expected) => {
    expect(names(items)).toEqual(expected);
  });
});

// Alpha/ (Beta/ (Deep), Gamma, Zeta), Solo; an environment's child and an orphan are never shown.
const tree = [
  env("solo", "Solo"),
  env("zeta", "Zeta", "alpha"),
  folder("alpha", "Alpha"),
  env("gamma", "Gamma", "alpha"),
  folder("beta", "Beta", "alpha"),
  env("deep", "Deep", "beta"),
  env("inside-env", "Hidden", "solo"),
  env("orphan", "Orphan", "missing"),
];

const compact = (openId: string | null, expanded = ["alpha", "beta"]) =>
  buildTreeRows(tree, new Set(expanded), openId).map((r) =>
    [r.item.name, r.depth, r.onPath ? "path" : "", r.guides.map((g) => `${g.shape}:${g.active}`).join(" ")].join(" | "),
  );

describe("tree rows", () => {
  it.each<[string, string | null, string[]]>([
    [
      "nothing open",
      null,
      [
        "Alpha | 0 |  | ",
        "Beta | 1 |  | tee:none",
        "Deep | 2 |  | pass:none elbow:none",
        "Gamma | 1 |  | tee:none",
        "Zeta | 1 |  | elbow:none",
        "Solo | 0 |  | ",
      ],
    ],
    [
      "open deep down: each column lights up to its branch",
      "deep",
      [
        "Alpha | 0 | path | ",
        "Beta | 1 | path | tee:target",
        "Deep | 2 | path | pass:none elbow:target",
        "Gamma | 1 |  | tee:none",
        "Zeta | 1 |  | elbow:none",
        "Solo | 0 |  | ",
      ],
    ],
    [
      "open last child: the line runs through earlier siblings and their subtrees",
      "zeta",
      [
        "Alpha | 0 | path | ",
        "Beta | 1 |  | tee:through",
        "Deep | 2 |  | pass:through elbow:none",
        "Gamma | 1 |  | tee:through",
        "Zeta | 1 | path | elbow:target",
        "Solo | 0 |  | ",
      ],
    ],
    ["open at the top level", "solo", ["Alpha | 0 |  | ", "Beta | 1 |  | tee:none", "Deep | 2 |  | pass:none elbow:none", "Gamma | 1 |  | tee:none", "Zeta | 1 |  | elbow:none", "Solo | 0 | path | "]],
  ])("%s", (_, openId, expected) => {
    expect(compact(openId)).toEqual(expected);
  });

  it("shows children of expanded folders only, with positions and child flags", () => {
    const rows = buildTreeRows(tree, new Set(["alpha"]), "deep");
    expect(rows.map((r) => [r.item.id, r.position, r.hasChildren])).toEqual([
      ["alpha", 0, true],
      ["beta", 0, true],
      ["gamma", 1, false],
      ["zeta", 2, false],
      ["solo", 1, true],
    ]);
    // The collapsed Beta stays on the path; the highlight ends at its branch.
    expect(rows[1]).toMatchObject({ onPath: true, guides: [{ shape: "tee", active: "target" }] });
  });

  it("follows parents upwards until a missing or repeated one", () => {
    expect(ancestorPath(tree, "deep")).toEqual(["alpha", "beta", "deep"]);
    expect(ancestorPath(tree, "orphan")).toEqual(["orphan"]);
    expect(ancestorPath(tree, "unknown")).toEqual([]);
    const cycle = [folder("a", "A", "b"), folder("b", "B", "a")];
    expect(ancestorPath(cycle, "a")).toEqual(["b", "a"]);
    expect(buildTreeRows(cycle, new Set(["a", "b"]), "a")).toEqual([]);
  });
});

describe("guide drawing", () => {
  it.each([
    ["pass", { shape: "pass", active: "through" }, false, [["line", 15.5, 0, 25, true]]],
    [
      "tee before a chevron, through",
      { shape: "tee", active: "through" },
      true,
      [
        ["line", 15.5, 0, 7.5, true],
        ["line", 15.5, 7.5, 25, true],
        ["branch", "M 15.5 7.5 Q 15.5 12.5 20.5 12.5 H 25", false],
      ],
    ],
    [
      "elbow without a chevron, target",
      { shape: "elbow", active: "target" },
      false,
      [
        ["line", 15.5, 0, 7.5, true],
        ["branch", "M 15.5 7.5 Q 15.5 12.5 20.5 12.5 H 37", true],
      ],
    ],
    ["none", { shape: "none", active: "none" }, false, []],
  ] as const)("%s", (_, guide, chevron, expected) => {
    const flat = guideSegments([guide], chevron).map((s) => (s.kind === "line" ? [s.kind, s.x, s.y1, s.y2, s.active] : [s.kind, s.d, s.active]));
    expect(flat).toEqual(expected);
  });

  it("places column k at 8 + 16k + 7.5 and sizes the drawing to its columns", () => {
    const guides = [
      { shape: "none", active: "none" },
      { shape: "elbow", active: "none" },
    ] as const;
    expect(guideSegments(guides, true)[0]).toMatchObject({ kind: "line", x: 31.5 });
    const svg = renderToStaticMarkup(createElement(TreeGuides, { guides, chevron: true, position: 20 }));
    expect(svg).toContain('width="56" height="25"');
    expect(svg).toContain('class="tree-line tree-branch" d="M 31.5 7.5 Q 31.5 12.5 36.5 12.5 H 41" pathLength="1" style="animation-delay:336ms"');
  });
});

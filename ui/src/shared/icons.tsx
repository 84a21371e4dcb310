import { createElement, type ReactElement, type SVGProps } from "react";

// The page's line icons: a 16 x 16 grid, one pen, the colour of the surrounding text.
export const iconProps = {
  width: 16,
  height: 16,
  viewBox: "0 0 16 16",
  fill: "none",
  stroke: "currentColor",
  strokeWidth: 1.4,
  strokeLinecap: "round",
  strokeLinejoin: "round",
  "aria-hidden": true,
} as const;

type Shape =
  | ["path", string]
  | ["rect", { x: number; y: number; width: number; height: number; rx: number }]
  | ["circle", { cx: number; cy: number; r: number }]
  | ["ellipse", { cx: number; cy: number; rx: number; ry: number }];

export type IconProps = SVGProps<SVGSVGElement>;
export type Icon = (props: IconProps) => ReactElement;

function makeIcon(name: string, shapes: Shape[]): Icon {
  const icon = (props: IconProps) =>
    createElement(
      "svg",
      { ...iconProps, ...props },
      shapes.map(([tag, attrs], i) => createElement(tag, tag === "path" ? { key: i, d: attrs } : { key: i, ...attrs })),
    );
  icon.displayName = name;
  return icon;
}

const FOLDER = "M1.75 4.25a1 1 0 011-1h3.2l1.5 1.5h5.8a1 1 0 011 1v6.5a1 1 0 01-1 1H2.75a1 1 0 01-1-1z";
const FRAME: Shape = ["rect", { x: 2, y: 2.5, width: 12, height: 11, rx: 1.5 }];

export const ChevronIcon = makeIcon("ChevronIcon", [["path", "M6 4l4 4-4 4"]]);
export const FolderIcon = makeIcon("FolderIcon", [["path", FOLDER]]);
export const EnvironmentIcon = makeIcon("EnvironmentIcon", [
  FRAME,
  ["circle", { cx: 5.5, cy: 6.5, r: 1.2 }],
  ["circle", { cx: 10.5, cy: 9.5, r: 1.2 }],
  ["path", "M6.6 6.9l2.8 2.2"],
]);
export const NewFolderIcon = makeIcon("NewFolderIcon", [
  ["path", FOLDER],
  ["path", "M8 7.5v3.5M6.25 9.25h3.5"],
]);
export const NewEnvironmentIcon = makeIcon("NewEnvironmentIcon", [FRAME, ["path", "M8 6v4M6 8h4"]]);
export const PencilIcon = makeIcon("PencilIcon", [["path", "M10.5 2.5l3 3L6 13H3v-3z"]]);
export const TrashIcon = makeIcon("TrashIcon", [["path", "M2.5 4.5h11M6 4.5V3h4v1.5M4 4.5l.7 8.5h6.6l.7-8.5"]]);
export const PlusIcon = makeIcon("PlusIcon", [["path", "M8 3v10M3 8h10"]]);
export const SearchIcon = makeIcon("SearchIcon", [
  ["circle", { cx: 6.8, cy: 6.8, r: 4.2 }],
  ["path", "m10 10 3.4 3.4"],
]);
export const ChartIcon = makeIcon("ChartIcon", [["path", "M2.5 2.5v11h11M5 10l3-4 2 2 3-4"]]);
export const DatabaseIcon = makeIcon("DatabaseIcon", [
  ["ellipse", { cx: 8, cy: 4, rx: 5, ry: 2 }],
  ["path", "M3 4v7c0 2.7 10 2.7 10 0V4M3 7.5c0 2.7 10 2.7 10 0"],
]);
export const FunctionIcon = makeIcon("FunctionIcon", [["path", "M11 3H9c-2 0-2 2-2.5 5s-.5 5-2.5 5H3M4.5 7h6"]]);
export const WarningIcon = makeIcon("WarningIcon", [
  ["path", "m8 2 6.1 11H1.9L8 2Z"],
  ["path", "M8 6v3M8 11h.01"],
]);

/** The header glyph of a node by its kind's category. */
export function categoryIcon(category: string): Icon {
  if (category === "data") return DatabaseIcon;
  if (category === "indicator") return ChartIcon;
  return FunctionIcon;
}

// How a board fits its leaves' contents: which row splits put their sides one above the other
// because a side would be too narrow to read, and the least height of every node when each leaf
// gets the height its content needs. The split ratios share out whatever room is left over.
//
//   const fit = boardFit(board.root, 790, (leaf) => needs.get(leaf.id) ?? 0, { minLeafWidth: 112, divider: 8 });
//   fit.heights.get("")   // the least height of the whole board
import type { BlockNode, Leaf } from "./blockBoard";

export interface FitOptions {
  /** The narrowest a leaf is shown beside another; a row split that would make one narrower stacks its sides. */
  minLeafWidth: number;
  /** The room a divider takes between two sides. */
  divider: number;
}

export interface BoardFit {
  /** The row splits drawn one side above the other, by path: "" for the root, then one "a" or "b" per step. */
  stacked: ReadonlySet<string>;
  /** The least height of each node, by path. */
  heights: ReadonlyMap<string, number>;
  /** The width each leaf is drawn at, by leaf id. */
  widths: ReadonlyMap<string, number>;
}

/** The narrowest leaf of a node drawn `width` wide with every row split side by side. */
function narrowest(node: BlockNode, width: number, divider: number): number {
  if (node.type !== "split") return width;
  if (node.direction === "column") return Math.min(narrowest(node.a, width, divider), narrowest(node.b, width, divider));
  const room = width - divider;
  return Math.min(narrowest(node.a, room * node.ratio, divider), narrowest(node.b, room * (1 - node.ratio), divider));
}

/** The fit of a board `width` wide whose leaves need `need` (leaf, its width) of height each. */
export function boardFit(root: BlockNode, width: number, need: (leaf: Leaf, width: number) => number, { minLeafWidth, divider }: FitOptions): BoardFit {
  const stacked = new Set<string>();
  const heights = new Map<string, number>();
  const widths = new Map<string, number>();

  // Under a stacked split every row split stacks too, so a row of blocks goes down as one list.
  const place = (node: BlockNode, path: string, w: number, stacking: boolean): number => {
    let height: number;
    if (node.type !== "split") {
      widths.set(node.id, w);
      height = need(node, w);
    } else if (node.direction === "column") {
      height = place(node.a, `${path}a`, w, stacking) + divider + place(node.b, `${path}b`, w, stacking);
    } else if (stacking || narrowest(node, w, divider) < minLeafWidth) {
      stacked.add(path);
      height = place(node.a, `${path}a`, w, true) + divider + place(node.b, `${path}b`, w, true);
    } else {
      const room = w - divider;
      height = Math.max(place(node.a, `${path}a`, room * node.ratio, false), place(node.b, `${path}b`, room * (1 - node.ratio), false));
    }
    heights.set(path, height);
    return height;
  };
  place(root, "", width, false);
  return { stacked, heights, widths };
}

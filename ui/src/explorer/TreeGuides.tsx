import { memo } from "react";
import { TREE, guideSegments, guidesWidth, type TreeGuide } from "./explorerTree";

export interface TreeGuidesProps {
  guides: readonly TreeGuide[];
  /** The row shows a chevron, so the branch stops short of it. */
  chevron: boolean;
  /** Index among the row's siblings, for the entrance cascade. */
  position: number;
}

const CASCADE_MS = 28;
const CASCADE_STEPS = 12;

/** The connecting lines left of a nested row. */
export const TreeGuides = memo(function TreeGuides({ guides, chevron, position }: TreeGuidesProps) {
  const delay = { animationDelay: `${Math.min(position, CASCADE_STEPS) * CASCADE_MS}ms` };
  const width = guidesWidth(guides.length);
  return (
    <svg className="tree-guides" width={width} height={TREE.rowHeight} viewBox={`0 0 ${width} ${TREE.rowHeight}`} aria-hidden="true">
      {guideSegments(guides, chevron).map((s, i) => {
        const className = s.active ? "tree-line is-active" : "tree-line";
        return s.kind === "line" ? (
          <line key={i} className={className} x1={s.x} y1={s.y1} x2={s.x} y2={s.y2} style={delay} />
        ) : (
          <path key={i} className={`${className} tree-branch`} d={s.d} pathLength={1} style={delay} />
        );
      })}
    </svg>
  );
});

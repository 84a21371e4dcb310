import { useEffect, useLayoutEffect, useMemo, useRef, useState, useSyncExternalStore, type CSSProperties, type DragEvent, type ReactNode, type RefObject } from "react";
import type { DockControl } from "../catalog/useDock";
import { charts, closeLeaf, priceBlockId, setRatio, type BlockBoard, type BlockNode, type Leaf, type Side, type Zone } from "./blockBoard";
import { BoardDivider } from "./BoardDivider";
import { boardFit, type BoardFit } from "./boardFit";
import { bandSize, boardDrag, dropZone, nearestSide, proposeLeafDrop, proposePriceDrop, type Proposal } from "./boardDrag";
import { LeafFrameContext, type LeafFrame } from "./leafFrame";
import "./blockBoard.css";

export interface BlockBoardViewProps {
  board: BlockBoard;
  onChange: (board: BlockBoard) => void;
  onActivate: (id: string) => void;
  renderLeaf: (leaf: Leaf) => ReactNode;
  label: string;
  dock: DockControl | null;
  /**
   * When given, every leaf gets the height its content needs (a chart leaf its title and tools and
   * `chartNeed` for the part marked "board-fill" that takes the rest), rows too narrow to read stack
   * their sides, and `onNeed` hears the least height of the whole board.
   */
  fit?: BoardFitting;
}

export interface BoardFitting {
  chartNeed: number;
  onNeed: (height: number) => void;
}

/** The narrowest a leaf is shown beside another, and a divider's thickness (blockBoard.css). */
const FIT_OPTIONS = { minLeafWidth: 112, divider: 8 };

/** The height a chart leaf needs: its frame less the part that takes whatever room is left, and `fill` for that part. */
function chartFrameNeed(leaf: Element, fill: number): number {
  const frame = leaf.querySelector<HTMLElement>(".block-frame");
  const part = frame?.querySelector<HTMLElement>(".board-fill");
  return frame && part ? Math.ceil(frame.offsetHeight - part.offsetHeight + fill) : fill;
}

/** The height a leaf's frame needs to show its whole content: its header and borders, the body's padding and the content. */
function frameNeed(leaf: Element): number {
  const frame = leaf.querySelector<HTMLElement>(".block-frame");
  const body = frame?.querySelector<HTMLElement>(".block-frame-body");
  const content = body?.querySelector<HTMLElement>(".block-frame-content");
  if (!frame || !body || !content) return 0;
  const style = getComputedStyle(body);
  const padding = parseFloat(style.paddingTop) + parseFloat(style.paddingBottom);
  return Math.ceil(frame.offsetHeight - body.clientHeight + padding + content.offsetHeight);
}

const sameNeeds = (a: ReadonlyMap<string, number>, b: ReadonlyMap<string, number>) => a.size === b.size && [...a].every(([k, v]) => b.get(k) === v);

/** The board's width and its block leaves' needs, measured whenever either changes; null without fitting. */
function useBoardFit(board: BlockBoard, element: RefObject<HTMLDivElement | null>, fitting: BoardFitting | undefined): BoardFit | null {
  const [width, setWidth] = useState(0);
  const [needs, setNeeds] = useState<ReadonlyMap<string, number>>(() => new Map());
  const enabled = fitting !== undefined;
  const chartNeed = fitting?.chartNeed ?? 0;
  const leafIds = leavesKey(board.root);
  useLayoutEffect(() => {
    const el = element.current;
    if (!enabled || !el) return;
    const measure = () => {
      setWidth(el.clientWidth);
      const next = new Map<string, number>();
      for (const leaf of el.querySelectorAll<HTMLElement>("[data-leaf]")) {
        next.set(leaf.dataset.leaf ?? "", leaf.classList.contains("is-chart") ? chartFrameNeed(leaf, chartNeed) : frameNeed(leaf));
      }
      setNeeds((held) => (sameNeeds(held, next) ? held : next));
    };
    const sizes = new ResizeObserver(measure);
    sizes.observe(el);
    // Parts come and go as blocks load and charts draw: each new one is watched as it arrives.
    const watched = new Set<Element>();
    const watch = (): boolean => {
      let added = false;
      for (const part of el.querySelectorAll(".block-frame-content, .block-frame-header, .board-fill")) {
        if (watched.has(part)) continue;
        watched.add(part);
        sizes.observe(part);
        added = true;
      }
      return added;
    };
    // Looked for at most once a frame, however much the charts redraw.
    let frame = 0;
    const changes = new MutationObserver(() => {
      if (frame !== 0) return;
      frame = requestAnimationFrame(() => {
        frame = 0;
        if (watch()) measure();
      });
    });
    changes.observe(el, { childList: true, subtree: true });
    watch();
    measure();
    return () => {
      cancelAnimationFrame(frame);
      changes.disconnect();
      sizes.disconnect();
    };
  }, [element, enabled, leafIds, chartNeed]);
  const fit = useMemo(
    () => (enabled && width > 0 ? boardFit(board.root, width, (leaf) => needs.get(leaf.id) ?? (leaf.type === "chart" ? chartNeed : 0), FIT_OPTIONS) : null),
    [enabled, width, board.root, needs, chartNeed],
  );
  const need = fit?.heights.get("") ?? null;
  const onNeed = fitting?.onNeed;
  useEffect(() => {
    if (need !== null) onNeed?.(need);
  }, [need, onNeed]);
  return fit;
}

const leavesKey = (node: BlockNode): string => (node.type === "split" ? `${leavesKey(node.a)} ${leavesKey(node.b)}` : node.id);

type Path = ("a" | "b")[];

interface Band {
  side: Side;
  size: number;
  apply: () => void;
}

const startsOnControl = (target: EventTarget | null, selector: string) => target instanceof Element && target.closest(selector) !== null;

/** The board: its splits as flex boxes with dividers, its leaves in their frames, and the drops onto them. */
export function BlockBoardView({ board, onChange, onActivate, renderLeaf, label, dock, fit: fitting }: BlockBoardViewProps) {
  const boardRef = useRef<HTMLDivElement>(null);
  const fit = useBoardFit(board, boardRef, fitting);
  const [leafDrop, setLeafDrop] = useState<{ id: string; zone: Zone } | null>(null);
  const [band, setBand] = useState<Omit<Band, "apply"> | null>(null);
  const drag = useSyncExternalStore(boardDrag.subscribe, boardDrag.get);
  const many = charts(board).length > 1;

  // A drag that ends or drops anywhere clears every indicator.
  useEffect(() => {
    const clear = () => {
      setLeafDrop(null);
      setBand(null);
      boardDrag.end();
    };
    window.addEventListener("dragend", clear);
    window.addEventListener("drop", clear);
    return () => {
      window.removeEventListener("dragend", clear);
      window.removeEventListener("drop", clear);
    };
  }, []);
  useEffect(() => {
    if (drag === null) {
      setLeafDrop(null);
      setBand(null);
    }
  }, [drag]);

  const leafProposal = (leaf: Leaf, e: DragEvent<HTMLDivElement>): Proposal | null => {
    const current = boardDrag.get();
    if (!current || (current.kind !== "item" && current.kind !== "block")) return null;
    const zone: Zone = dropZone(e.currentTarget.getBoundingClientRect(), e.clientX, e.clientY, leaf.type);
    return proposeLeafDrop(board, current, leaf.id, zone);
  };
  const leafDragOver = (leaf: Leaf) => (e: DragEvent<HTMLDivElement>) => {
    const proposal = leafProposal(leaf, e);
    if (!proposal) {
      setLeafDrop((held) => (held?.id === leaf.id ? null : held));
      return;
    }
    e.preventDefault();
    e.stopPropagation();
    e.dataTransfer.dropEffect = boardDrag.get()?.kind === "item" ? "copy" : "move";
    setLeafDrop((held) => (held?.id === leaf.id && held.zone === proposal.zone ? held : { id: leaf.id, zone: proposal.zone }));
  };
  const leafDragLeave = (leaf: Leaf) => (e: DragEvent<HTMLDivElement>) => {
    if (e.relatedTarget instanceof Node && e.currentTarget.contains(e.relatedTarget)) return;
    setLeafDrop((held) => (held?.id === leaf.id ? null : held));
  };
  const leafDropHere = (leaf: Leaf) => (e: DragEvent<HTMLDivElement>) => {
    const proposal = leafProposal(leaf, e);
    if (!proposal) return;
    e.preventDefault();
    e.stopPropagation();
    onChange(proposal.board);
    setLeafDrop(null);
    boardDrag.end();
  };

  const bandAt = (e: DragEvent<HTMLDivElement>): Band | null => {
    const current = boardDrag.get();
    const el = boardRef.current;
    if (!current || !el) return null;
    const rect = el.getBoundingClientRect();
    if (current.kind === "dock" && dock) {
      const side = nearestSide(rect, e.clientX, e.clientY);
      return side === dock.side ? null : { side, size: bandSize(side, rect.height, null), apply: () => dock.move(side) };
    }
    if (current.kind === "price") {
      const proposal = proposePriceDrop(board, rect, e.clientY);
      if (!proposal) return null;
      const price = el.querySelector<HTMLElement>(`[data-leaf="${priceBlockId}"]`);
      return { side: proposal.side, size: bandSize(proposal.side, rect.height, price?.getBoundingClientRect().height ?? null), apply: () => onChange(proposal.board) };
    }
    return null;
  };
  const boardDragOver = (e: DragEvent<HTMLDivElement>) => {
    const next = bandAt(e);
    if (!next) {
      setBand(null);
      return;
    }
    e.preventDefault();
    e.dataTransfer.dropEffect = "move";
    setBand((held) => (held?.side === next.side && held.size === next.size ? held : { side: next.side, size: next.size }));
  };
  const boardDragLeave = (e: DragEvent<HTMLDivElement>) => {
    if (e.relatedTarget instanceof Node && e.currentTarget.contains(e.relatedTarget)) return;
    setBand(null);
  };
  const boardDrop = (e: DragEvent<HTMLDivElement>) => {
    const next = bandAt(e);
    if (!next) return;
    e.preventDefault();
    next.apply();
    setBand(null);
    boardDrag.end();
  };

  const frameOf = (leaf: Leaf): LeafFrame => ({
    id: leaf.id,
    kind: leaf.type,
    active: many && leaf.type === "chart" && leaf.id === board.active,
    closable: leaf.type === "block" || leaf.item !== null || many,
    indicator: leafDrop?.id === leaf.id ? leafDrop.zone : null,
    close: () => {
      const next = closeLeaf(board, leaf.id);
      if (next) onChange(next);
    },
    activate: () => {
      if (leaf.type === "chart" && leaf.id !== board.active) onActivate(leaf.id);
    },
    dragStart: (e, frame) => {
      if (startsOnControl(e.target, "button")) {
        e.preventDefault();
        return;
      }
      e.dataTransfer.effectAllowed = "move";
      e.dataTransfer.setData("text/plain", leaf.id);
      if (frame) e.dataTransfer.setDragImage(frame, 24, 14);
      boardDrag.start(leaf.type === "block" && leaf.id === priceBlockId ? { kind: "price" } : { kind: "block", id: leaf.id });
    },
  });

  const render = (node: BlockNode, path: Path): ReactNode => {
    if (node.type !== "split") {
      return (
        <div
          className={`board-leaf is-${node.type}`}
          data-leaf={node.id}
          onDragOver={leafDragOver(node)}
          onDragEnter={leafDragOver(node)}
          onDragLeave={leafDragLeave(node)}
          onDrop={leafDropHere(node)}
        >
          <LeafFrameContext.Provider value={frameOf(node)}>{renderLeaf(node)}</LeafFrameContext.Provider>
        </div>
      );
    }
    const stacked = fit?.stacked.has(path.join("")) ?? false;
    // One above the other, a side is never lower than its content needs; the ratio shares what is left.
    const least = (side: "a" | "b"): CSSProperties => {
      const height = node.direction === "column" || stacked ? fit?.heights.get([...path, side].join("")) : undefined;
      return height === undefined ? {} : { minHeight: height };
    };
    const grow = (side: "a" | "b"): CSSProperties => {
      if (node.fit === side) return { flex: "none", ...least(side) };
      if (node.fit) return { flex: "1 1 0px", ...least(side) };
      return { flex: `${side === "a" ? node.ratio : 1 - node.ratio} 1 0px`, ...least(side) };
    };
    return (
      <div className={`board-split is-${node.direction}${node.fit ? ` fits-${node.fit}` : ""}${stacked ? " is-stacked" : ""}`}>
        <div className="board-part" style={grow("a")}>
          {render(node.a, [...path, "a"])}
        </div>
        {stacked ? (
          <div className="board-gap" aria-hidden="true" />
        ) : (
          <BoardDivider
            split={node}
            onRatio={(ratio) => {
              const next = setRatio(board, path, ratio);
              if (next) onChange(next);
            }}
          />
        )}
        <div className="board-part" style={grow("b")}>
          {render(node.b, [...path, "b"])}
        </div>
      </div>
    );
  };

  const bandStyle: CSSProperties | undefined = band
    ? band.side === "top" || band.side === "bottom"
      ? { height: band.size }
      : { width: band.size }
    : undefined;
  return (
    <div
      ref={boardRef}
      role="group"
      aria-label={label}
      className={`block-board${many ? " has-active" : ""}`}
      onDragOver={boardDragOver}
      onDragEnter={boardDragOver}
      onDragLeave={boardDragLeave}
      onDrop={boardDrop}
    >
      {render(board.root, [])}
      {band && <div className={`board-band is-${band.side}`} style={bandStyle} aria-hidden="true" />}
    </div>
  );
}

import { useEffect, useRef, useState, useSyncExternalStore, type CSSProperties, type DragEvent, type ReactNode } from "react";
import type { DockControl } from "../catalog/useDock";
import { charts, closeLeaf, priceBlockId, setRatio, type BlockBoard, type BlockNode, type Leaf, type Side, type Zone } from "./blockBoard";
import { BoardDivider } from "./BoardDivider";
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
}

type Path = ("a" | "b")[];

interface Band {
  side: Side;
  size: number;
  apply: () => void;
}

const startsOnControl = (target: EventTarget | null, selector: string) => target instanceof Element && target.closest(selector) !== null;

/** The board: its splits as flex boxes with dividers, its leaves in their frames, and the drops onto them. */
export function BlockBoardView({ board, onChange, onActivate, renderLeaf, label, dock }: BlockBoardViewProps) {
  const boardRef = useRef<HTMLDivElement>(null);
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
    const grow = (side: "a" | "b"): CSSProperties => {
      if (node.fit === side) return { flex: "none" };
      if (node.fit) return { flex: "1 1 0px" };
      return { flex: `${side === "a" ? node.ratio : 1 - node.ratio} 1 0px` };
    };
    return (
      <div className={`board-split is-${node.direction}${node.fit ? ` fits-${node.fit}` : ""}`}>
        <div className="board-part" style={grow("a")}>
          {render(node.a, [...path, "a"])}
        </div>
        <BoardDivider
          split={node}
          onRatio={(ratio) => {
            const next = setRatio(board, path, ratio);
            if (next) onChange(next);
          }}
        />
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

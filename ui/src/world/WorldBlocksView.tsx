import { BlockBoardView } from "../market/board/BlockBoardView";
import { BlockFrame } from "../market/board/BlockFrame";
import { EmptyChart } from "../market/board/EmptyChart";
import type { BlockBoard, Leaf } from "../market/board/blockBoard";
import { worldBlocks } from "../market/catalog/blockCatalog";
import type { DockControl } from "../market/catalog/useDock";
import type { WorldData, WorldSeries, WorldSource } from "./worldData";
import { WorldChartBlock } from "./WorldChartBlock";
import { WorldQuote } from "./WorldQuote";
import { worldSeriesBlocks } from "./worldSeriesBlocks";
import { chartHint } from "./worldViewText";
import "./world.css";

export interface WorldBlocksViewProps {
  board: BlockBoard;
  onBoard: (board: BlockBoard) => void;
  onActivate: (id: string) => void;
  data: Pick<WorldData, "series">;
  sources: readonly WorldSource[];
  /** The series of the active chart, else the workspace's shown series. */
  current: WorldSeries | null;
  dock: DockControl | null;
}

const blockLabel = (id: string) => worldBlocks.find((b) => b.id === id)?.label ?? id;
const chooseHint = <p className="stat-note">Choose a series in the list.</p>;

/** The World data block board: a chart per chart space and the current series' quote and blocks. */
export function WorldBlocksView({ board, onBoard, onActivate, data, sources, current, dock }: WorldBlocksViewProps) {
  const sourceOf = (series: WorldSeries) => sources.find((s) => s.id === series.sourceId) ?? null;
  const blocks = current ? worldSeriesBlocks(current, sourceOf(current)) : [];

  const renderLeaf = (leaf: Leaf) => {
    if (leaf.type === "chart") {
      if (leaf.item === null) return <EmptyChart what="series" />;
      const series = data.series.find((s) => s.id === leaf.item);
      if (!series) {
        return (
          <BlockFrame name="Chart" hasItem>
            <p className="stat-note">This series is not in the current snapshot.</p>
          </BlockFrame>
        );
      }
      return (
        <BlockFrame name={`${series.title} chart`} title={series.title} aside={chartHint(series)} hasItem>
          <WorldChartBlock series={series} />
        </BlockFrame>
      );
    }
    if (leaf.id === "quote") {
      return (
        <BlockFrame name={blockLabel("quote")} className="is-price-block">
          {current ? <WorldQuote series={current} source={sourceOf(current)} /> : chooseHint}
        </BlockFrame>
      );
    }
    const block = blocks.find((b) => b.id === leaf.id);
    if (!block) return <BlockFrame name={blockLabel(leaf.id)}>{chooseHint}</BlockFrame>;
    return (
      <BlockFrame name={block.title} aside={block.aside} className={block.className}>
        {block.body}
      </BlockFrame>
    );
  };

  return (
    <div className="pairs-board market-body world-board">
      <BlockBoardView board={board} onChange={onBoard} onActivate={onActivate} renderLeaf={renderLeaf} label="World data blocks" dock={dock} />
    </div>
  );
}

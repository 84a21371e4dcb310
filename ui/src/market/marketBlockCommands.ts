// The View menu's block commands of each market mode: the price band, where the charts sit, where
// the list docks, a new chart, one toggle per catalogue block, and a reset.
import type { AppCommand } from "../shell/commands/appCommand";
import { commandRegistry } from "../shell/commands/commandRegistry";
import {
  chartsPlace,
  charts,
  hasBlock,
  maxCharts,
  moveCharts,
  movePrice,
  newChart,
  pricePlace,
  priceBlockId,
  toggleBlock,
  type Side,
} from "./board/blockBoard";
import type { BoardStore } from "./board/boardStore";
import { catalogOf, boardStoreOf } from "./catalog/blockCatalog";
import { dockStoreOf, type DockStore } from "./catalog/dockStore";
import { modeStore, type MarketMode, type ModeStore } from "./catalog/marketMode";
import { arrangesBlocks } from "./themes";
import { canDock, defaultDock } from "./themeFrames";
import { themeStore, type ThemeStore } from "./themeStore";

const sides: readonly Side[] = ["left", "right", "top", "bottom"];
const chartsLabel: Record<Side, string> = {
  left: "Charts on the left",
  right: "Charts on the right",
  top: "Charts at the top",
  bottom: "Charts at the bottom",
};
const sideWords: Record<Side, string> = { left: "on the left", right: "on the right", top: "at the top", bottom: "at the bottom" };

const modes: readonly { mode: MarketMode; list: string; section: string }[] = [
  { mode: "pairs", list: "Markets", section: "Pairs blocks" },
  { mode: "world", list: "World data list", section: "World data blocks" },
];

export interface BlockCommandStores {
  mode: ModeStore;
  theme: ThemeStore;
  board: (mode: MarketMode) => BoardStore;
  dock: (mode: MarketMode) => DockStore;
}

const defaultStores: BlockCommandStores = { mode: modeStore, theme: themeStore, board: boardStoreOf, dock: dockStoreOf };

/** The block commands of both modes, shown while the Market workspace is active in that mode and the theme arranges blocks. */
export function marketBlockCommands(marketActive: () => boolean, stores: BlockCommandStores = defaultStores): AppCommand[] {
  // Menus read these commands' states: show them afresh when a store changes.
  if (stores === defaultStores) {
    const refresh = () => commandRegistry.refresh();
    stores.mode.subscribe(refresh);
    stores.theme.subscribe(refresh);
    for (const { mode } of modes) {
      stores.board(mode).subscribe(refresh);
      stores.dock(mode).subscribe(refresh);
    }
  }

  return modes.flatMap(({ mode, list, section }) => {
    const board = stores.board(mode);
    const dock = stores.dock(mode);
    const catalog = catalogOf(mode);
    const theme = () => stores.theme.get();
    const shown = () => marketActive() && stores.mode.get() === mode && arrangesBlocks(theme());
    const id = (rest: string) => `view.marketBlocks.${mode}.${rest}`;
    const command = (spec: Omit<AppCommand, "menu" | "context" | "undo" | "section" | "visible"> & { visible?: () => boolean }): AppCommand => ({
      menu: "View",
      context: "global",
      undo: "none",
      section,
      ...spec,
      visible: spec.visible ?? shown,
    });
    const priceLabel = catalog[0].label;

    return [
      command({
        id: id("priceLow"),
        label: `${priceLabel} at the bottom`,
        enabled: () => hasBlock(board.get(), priceBlockId),
        checked: () => pricePlace(board.get()) === "bottom",
        run: () => void board.update((b) => movePrice(b, pricePlace(b) === "bottom" ? "top" : "bottom")),
      }),
      ...sides.map((side) =>
        command({
          id: id(`charts.${side}`),
          label: chartsLabel[side],
          enabled: () => chartsPlace(board.get()) !== null,
          checked: () => chartsPlace(board.get()) === side,
          run: () => void board.update((b) => moveCharts(b, side)),
        }),
      ),
      ...sides.map((side) =>
        command({
          id: id(`dock.${side}`),
          label: `${list} ${sideWords[side]}`,
          visible: () => shown() && canDock(theme()),
          checked: () => (dock.get() ?? defaultDock(theme())) === side,
          run: () => dock.set(side === defaultDock(theme()) ? null : side),
        }),
      ),
      command({
        id: id("newChart"),
        label: `New chart, up to ${maxCharts}`,
        enabled: () => charts(board.get()).length < maxCharts,
        run: () => void board.update(newChart),
      }),
      ...catalog.map((block) =>
        command({
          id: id(block.id),
          label: block.label,
          checked: () => hasBlock(board.get(), block.id),
          run: () => void board.update((b) => toggleBlock(b, board.spec, block.id)),
        }),
      ),
      command({
        id: id("reset"),
        label: "Reset blocks",
        run: () => {
          board.reset();
          dock.set(null);
        },
      }),
    ];
  });
}

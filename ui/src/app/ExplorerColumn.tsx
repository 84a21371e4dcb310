import type { RefObject } from "react";
import { ExplorerPanel } from "../explorer/ExplorerPanel";
import type { ExplorerStore } from "../explorer/explorerStore";
import { commandRegistry } from "../shell/commands/commandRegistry";
import type { FloatRect } from "../shell/docking/dockGeometry";
import { useDockPanel } from "../shell/docking/useDockPanel";

export interface ExplorerColumnProps {
  explorer: ExplorerStore;
  visible: boolean;
  width: number;
  grid: RefObject<HTMLElement | null>;
}

const FLOAT_MIN_HEIGHT = 280;

/** The explorer column, which can be torn off by the explorer's header and float. */
export function ExplorerColumn({ explorer, visible, width, grid }: ExplorerColumnProps) {
  const home = (): FloatRect => {
    const r = grid.current?.getBoundingClientRect();
    return { x: r?.x ?? 0, y: r?.y ?? 0, width, height: r?.height ?? 0 };
  };
  const dock = useDockPanel({
    id: "explorer",
    grip: ".explorer-header",
    home,
    floatSize: (d) => ({
      width: d.width,
      height: Math.min(d.height, Math.max(FLOAT_MIN_HEIGHT, Math.round(window.innerHeight * 0.6))),
    }),
  });
  const toExplorer = () => commandRegistry.setContext("explorer");
  return (
    <aside
      className={`app-sidebar ${dock.className}`}
      hidden={!visible}
      style={dock.style}
      ref={dock.ref}
      {...dock.handlers}
      onFocusCapture={toExplorer}
      onPointerDownCapture={toExplorer}
    >
      <ExplorerPanel explorer={explorer} />
      {dock.resizer}
    </aside>
  );
}

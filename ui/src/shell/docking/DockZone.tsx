import { useSyncExternalStore } from "react";
import { DOCK_STRENGTH } from "./dockGeometry";
import { dockingStore } from "./dockingStore";
import "./docking.css";

/** The drop target drawn over a dragged panel's docked place. */
export function DockZone() {
  const zone = useSyncExternalStore(dockingStore.subscribe, dockingStore.getZone);
  if (!zone) return null;
  const { rect, strength } = zone;
  return (
    <div
      className={strength >= DOCK_STRENGTH ? "dock-zone is-ready" : "dock-zone"}
      aria-hidden="true"
      style={{ left: rect.x, top: rect.y, width: rect.width, height: rect.height, opacity: 0.25 + 0.75 * strength }}
    />
  );
}

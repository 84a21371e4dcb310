import {
  DOCK_STRENGTH,
  dragTarget,
  pullOffset,
  snapStrength,
  tearOffRect,
  type FloatRect,
  type Point,
  type Size,
} from "./dockGeometry";
import type { DockingStore } from "./dockingStore";
import type { PanelId } from "./dockingState";

export type DockAnimation = "idle" | "dragging" | "popped" | "settled";

/** What a gesture needs of the panel that hosts it. */
export interface GestureHost {
  id: PanelId;
  store: DockingStore;
  home(): FloatRect;
  floatSize(docked: FloatRect): Size;
  showPull(offset: Point | null): void;
  animate(state: DockAnimation): void;
}

interface GestureRecord {
  mode: "pull" | "drag";
  start: Point;
  grab: Point;
  docked: FloatRect;
  armed: boolean;
  strength: number;
  popped: boolean;
}

/** One press-move-release on a panel's grip: pull and tear off a docked panel, drag and dock a floating one. */
export class DockGesture {
  private record: GestureRecord | null = null;

  constructor(private readonly host: GestureHost) {}

  get active(): boolean {
    return this.record !== null;
  }

  press(pointer: Point, panel: FloatRect): void {
    const { store, id } = this.host;
    const floating = store.rect(id) !== null;
    this.record = {
      mode: floating ? "drag" : "pull",
      start: pointer,
      grab: { x: pointer.x - panel.x, y: pointer.y - panel.y },
      docked: panel,
      armed: floating,
      strength: 0,
      popped: false,
    };
    if (floating) {
      store.raise(id);
      this.host.animate("dragging");
    }
  }

  move(pointer: Point): void {
    const g = this.record;
    if (!g) return;
    if (g.mode === "pull") this.pull(g, pointer);
    else this.drag(g, pointer);
  }

  private pull(g: GestureRecord, pointer: Point): void {
    const { offset, torn } = pullOffset(pointer.x - g.start.x, pointer.y - g.start.y);
    if (!torn) {
      this.host.showPull(offset);
      return;
    }
    const size = this.host.floatSize(g.docked);
    const { rect, grab } = tearOffRect(pointer, g.grab, size);
    Object.assign(g, { mode: "drag", armed: false, grab, popped: true });
    this.host.showPull(null);
    this.host.animate("popped");
    this.host.store.float(this.host.id, rect);
  }

  private drag(g: GestureRecord, pointer: Point): void {
    const { store, id } = this.host;
    const r = store.rect(id);
    if (!r) return;
    const home = this.host.home();
    const s = snapStrength(pointer, home);
    if (!g.armed && s === 0) g.armed = true;
    g.strength = g.armed ? s : 0;
    const target = dragTarget(pointer, g.grab, home, g.strength);
    const zone = g.strength > 0 ? { id, rect: home, strength: g.strength } : null;
    store.move(id, { ...r, x: target.x, y: target.y }, zone);
    if (!g.popped) this.host.animate("dragging");
  }

  release(): void {
    const g = this.record;
    if (!g) return;
    this.record = null;
    this.host.showPull(null);
    if (g.mode === "drag") {
      const { store, id } = this.host;
      if (g.armed && g.strength >= DOCK_STRENGTH) store.dock(id);
      else store.settle(id);
    }
    if (!g.popped) this.host.animate("idle");
  }
}

import { clampFloatRect, sameRect, viewport, type FloatRect, type Size } from "./dockGeometry";
import { DOCKING_KEY, PANEL_IDS, parseDockingState, serializeDockingState, type FloatingMap, type PanelId } from "./dockingState";
import { readText, writeText } from "../storage";

export interface DockZoneState {
  id: PanelId;
  rect: FloatRect;
  strength: number;
}

/** Gives the rectangle at which a command floats the panel, or null when it cannot float now. */
export type Floater = () => FloatRect | null;

export interface DockingEnvironment {
  read(): string | null;
  write(text: string): void;
  view(): Size;
  onResize(listener: () => void): void;
}

const browserEnvironment: DockingEnvironment = {
  read: () => readText(DOCKING_KEY),
  write: (text) => writeText(DOCKING_KEY, text),
  view: viewport,
  onResize: (listener) => window.addEventListener("resize", listener),
};

/** The one store through which the Explorer, Properties and Engine panels float and dock. */
export class DockingStore {
  private floating: FloatingMap = {};
  private zone: DockZoneState | null = null;
  private top: PanelId | null = null;
  private readonly floaters = new Map<PanelId, Floater>();
  private readonly listeners = new Set<() => void>();
  private loaded = false;

  constructor(private readonly env: DockingEnvironment = browserEnvironment) {}

  load(): void {
    if (this.loaded) return;
    this.loaded = true;
    const stored = parseDockingState(this.env.read());
    this.floating = Object.fromEntries(
      Object.entries(stored).map(([id, r]) => [id, clampFloatRect(r, this.env.view())]),
    );
    this.env.onResize(() => this.reclamp());
  }

  private emit(): void {
    for (const listener of [...this.listeners]) listener();
  }

  private put(id: PanelId, rect: FloatRect | undefined): void {
    const next = { ...this.floating };
    if (rect) next[id] = rect;
    else delete next[id];
    this.floating = next;
  }

  subscribe = (listener: () => void): (() => void) => {
    this.load();
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  rect = (id: PanelId): FloatRect | null => {
    this.load();
    return this.floating[id] ?? null;
  };

  getZone = (): DockZoneState | null => this.zone;
  isTop = (id: PanelId): boolean => this.top === id;

  save(): void {
    this.env.write(serializeDockingState(this.floating));
  }

  float(id: PanelId, rect: FloatRect): void {
    this.put(id, clampFloatRect(rect, this.env.view()));
    this.top = id;
    this.emit();
  }

  move(id: PanelId, rect: FloatRect, zone: DockZoneState | null = null): void {
    this.put(id, rect);
    this.zone = zone;
    this.emit();
  }

  raise(id: PanelId): void {
    if (this.top === id) return;
    this.top = id;
    this.emit();
  }

  settle(id: PanelId): void {
    const r = this.floating[id];
    if (r) this.put(id, clampFloatRect(r, this.env.view()));
    this.zone = null;
    this.save();
    this.emit();
  }

  dock(id: PanelId): void {
    this.put(id, undefined);
    this.zone = null;
    this.save();
    this.emit();
  }

  register(id: PanelId, floater: Floater): () => void {
    this.floaters.set(id, floater);
    this.emit();
    return () => {
      if (this.floaters.get(id) !== floater) return;
      this.floaters.delete(id);
      this.emit();
    };
  }

  canToggle(id: PanelId): boolean {
    return this.rect(id) !== null || this.floaters.has(id);
  }

  toggle(id: PanelId): boolean {
    if (this.rect(id)) {
      this.dock(id);
      return true;
    }
    const rect = this.floaters.get(id)?.() ?? null;
    if (!rect) return false;
    this.float(id, rect);
    this.save();
    return true;
  }

  private reclamp(): void {
    const view = this.env.view();
    let changed = false;
    for (const id of PANEL_IDS) {
      const r = this.floating[id];
      if (!r) continue;
      const clamped = clampFloatRect(r, view);
      if (sameRect(r, clamped)) continue;
      this.put(id, clamped);
      changed = true;
    }
    if (changed) this.emit();
  }
}

export const dockingStore = new DockingStore();

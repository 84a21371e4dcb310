// One environment's working copy of its graph: selection, undo and redo over whole graphs, the
// save status, a save 400 ms after the last change, and a draft of every unsaved state.
import { failureText } from "../../explorer/failureText";
import { sameStatus, type GraphDocument, type SaveStatus } from "../../shared/graphDocument";
import { removeDraft, writeDraft } from "./draftJournal";

export interface SessionSnapshot {
  graph: GraphDocument;
  selected: string[];
  status: SaveStatus;
  canUndo: boolean;
  canRedo: boolean;
}

export type SaveGraph = (id: string, graph: GraphDocument) => Promise<unknown>;

export const UNDO_LIMIT = 100;
export const AUTOSAVE_MS = 400;

/** What history compares: the viewport is not part of it. */
const historyText = (g: GraphDocument) => JSON.stringify([g.nodes, g.edges]);

export class DocumentSession {
  private snapshot: SessionSnapshot;
  private readonly listeners = new Set<() => void>();
  private past: GraphDocument[] = [];
  private future: GraphDocument[] = [];
  private transaction = false;
  private recorded = false;
  /** The JSON text of the graph last saved or loaded. */
  private saved: string;
  private timer: ReturnType<typeof setTimeout> | null = null;
  private pending: Promise<boolean> | null = null;
  private disposed = false;

  constructor(
    readonly environmentId: string,
    graph: GraphDocument,
    private readonly save: SaveGraph,
  ) {
    this.saved = JSON.stringify(graph);
    this.snapshot = { graph, selected: [], status: { state: "idle" }, canUndo: false, canRedo: false };
  }

  getSnapshot = (): SessionSnapshot => this.snapshot;

  subscribe = (listener: () => void): (() => void) => {
    if (this.disposed) return () => {};
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  /** Opens an edit group: the edits until `end` undo as one step. */
  begin(): void {
    this.transaction = true;
    this.recorded = false;
  }

  end(): void {
    this.transaction = false;
    this.recorded = false;
  }

  select(ids: string[]): void {
    if (JSON.stringify(ids) !== JSON.stringify(this.snapshot.selected)) this.publish({ selected: [...ids] });
  }

  /** A change of nodes or edges; inside a group only the first edit records a history entry. */
  edit(graph: GraphDocument): void {
    if (this.disposed || historyText(graph) === historyText(this.graph)) return;
    if (!(this.transaction && this.recorded)) {
      this.record();
      this.recorded = this.transaction;
    }
    this.future = [];
    this.change(graph);
  }

  /** A whole replacement that undoes in one step of its own, whatever group is open. */
  apply(graph: GraphDocument): void {
    if (this.disposed || historyText(graph) === historyText(this.graph)) return;
    this.record();
    this.recorded = false;
    this.future = [];
    this.change(graph);
  }

  /** Pans or zooms: saved like any change, never an undo step. */
  moveViewport(viewport: GraphDocument["viewport"]): void {
    if (this.disposed || JSON.stringify(viewport) === JSON.stringify(this.graph.viewport)) return;
    this.change({ ...this.graph, viewport: { ...viewport } });
  }

  undo(): void {
    this.step(this.past, this.future);
  }

  redo(): void {
    this.step(this.future, this.past);
  }

  /** Saves now; true once everything is saved, false when the save failed or the session went. */
  flush(): Promise<boolean> {
    this.cancelTimer();
    if (this.pending) return this.pending;
    if (this.disposed) return Promise.resolve(false);
    if (this.dirty) {
      const run = this.saveLoop();
      this.pending = run;
      void run.finally(() => {
        if (this.pending === run) this.pending = null;
      });
      return run;
    }
    if (this.snapshot.status.state !== "idle") {
      removeDraft(this.environmentId);
      this.publishStatus({ state: "saved" });
    }
    return Promise.resolve(true);
  }

  /** Stops the session: a save already waiting finishes, but nothing further is written or published. */
  dispose(): void {
    this.disposed = true;
    this.cancelTimer();
    this.listeners.clear();
  }

  private get graph(): GraphDocument {
    return this.snapshot.graph;
  }

  private get dirty(): boolean {
    return JSON.stringify(this.graph) !== this.saved;
  }

  private record(): void {
    this.past.push(this.graph);
    if (this.past.length > UNDO_LIMIT) this.past.shift();
  }

  private step(from: GraphDocument[], to: GraphDocument[]): void {
    this.end();
    if (this.disposed) return;
    const taken = from.pop();
    if (!taken) return;
    to.push(this.graph);
    const graph = { ...taken, viewport: this.graph.viewport };
    const present = new Set(graph.nodes.map((n) => n.id));
    this.change(graph, this.snapshot.selected.filter((id) => present.has(id)));
  }

  private change(graph: GraphDocument, selected = this.snapshot.selected): void {
    if (this.disposed) return;
    writeDraft(this.environmentId, JSON.stringify(graph));
    this.publish({ graph, selected, status: { state: "saving" } });
    this.cancelTimer();
    this.timer = setTimeout(() => void this.flush(), AUTOSAVE_MS);
  }

  private async saveLoop(): Promise<boolean> {
    try {
      while (this.dirty && !this.disposed) {
        const graph = this.graph;
        this.publishStatus({ state: "saving" });
        await this.save(this.environmentId, graph);
        this.saved = JSON.stringify(graph);
      }
    } catch (reason) {
      this.publishStatus({ state: "error", message: failureText(reason, "Unknown save error") });
      return false;
    }
    if (this.disposed) return false;
    removeDraft(this.environmentId);
    this.publishStatus({ state: "saved" });
    return true;
  }

  private cancelTimer(): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
  }

  private publishStatus(status: SaveStatus): void {
    if (!sameStatus(this.snapshot.status, status)) this.publish({ status });
  }

  private publish(change: Partial<SessionSnapshot>): void {
    if (this.disposed) return;
    this.snapshot = { ...this.snapshot, ...change, canUndo: this.past.length > 0, canRedo: this.future.length > 0 };
    for (const listener of [...this.listeners]) listener();
  }
}

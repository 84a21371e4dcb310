// The run controller of one environment's Engine view: the drafts of the costs, event window and
// held-out part, the settings they make, and the backtest, ablation or signals run shown.
import { createStore, type StoreApi } from "zustand/vanilla";
import type { GraphDocument } from "../shared/graphDocument";
import {
  aiCutoffApi,
  engineCommands,
  type AiCutoffApi,
  type BacktestSettings,
  type EngineCommands,
  type RunReport,
  type SignalsRunInput,
} from "../api/engineCommands";
import { runRegistry, type RunRegistry } from "./runRegistry";
import { dayStartMs } from "./engineDays";
import { mergeEngineState, readEngineState, type CostDraft, type EventDraft, type HoldoutChoice } from "./engineState";
import { graphSignature } from "./graphSignature";
import { defaultCosts, defaultEventWindow } from "./runLimits";

export type RunKind = "backtest" | "ablation";

export interface CostField {
  key: keyof CostDraft;
  label: string;
  min: number;
  max: number;
  step: number;
}

export const costFields: readonly CostField[] = [
  { key: "initialCapital", label: "Initial capital", min: 1, max: 1_000_000_000_000, step: 1 },
  { key: "feePct", label: "Fee per fill (%)", min: 0, max: 5, step: 0.01 },
  { key: "slippagePct", label: "Slippage per fill (%)", min: 0, max: 5, step: 0.01 },
];

export const eventFields: readonly { key: keyof EventDraft; label: string }[] = [
  { key: "beforeMinutes", label: "Minutes before" },
  { key: "afterMinutes", label: "Minutes after" },
];

export const EVENT_WINDOW_LABEL = "Event window";
export const maxEventMinutes = 10_080;

export interface RunControllerState {
  draft: CostDraft;
  eventDraft: EventDraft;
  holdout: HoldoutChoice;
  /** The AI data cutoff day, or null when there is none or it is not known yet. */
  cutoff: string | null;
  invalid: string[];
  settings: BacktestSettings;
  run: RunReport | null;
  busy: false | RunKind;
  error: string | null;
  stale: boolean;
}

export interface RunControllerActions {
  change(key: keyof CostDraft, text: string): void;
  changeEvent(key: keyof EventDraft, text: string): void;
  setHoldout(choice: HoldoutChoice): void;
  execute(datasetId: string, kind: RunKind, signals?: SignalsRunInput | null): Promise<void>;
  show(run: RunReport): void;
  /** The graph on the canvas changed. */
  setGraph(graph: GraphDocument): void;
  /** Starts listening to the run registry and the AI cutoff; the answer stops it and drops answers under way. */
  connect(): () => void;
}

export type RunControllerStore = StoreApi<RunControllerState & RunControllerActions>;

export interface RunControllerDeps {
  commands: Pick<EngineCommands, "backtest" | "ablation" | "signals">;
  registry: RunRegistry;
  cutoff: Pick<AiCutoffApi, "get" | "subscribe">;
}

const defaultDeps: RunControllerDeps = { commands: engineCommands, registry: runRegistry, cutoff: aiCutoffApi };

const NUMBER = /^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$/;

/** The number a draft text holds; NaN for a blank text or one that is no decimal number. */
export function draftNumber(text: string): number {
  const trimmed = text.trim();
  return NUMBER.test(trimmed) ? Number(trimmed) : NaN;
}

/** The labels of the drafts that cannot run, costs first, then the event window. */
export function invalidDrafts(draft: CostDraft, eventDraft: EventDraft): string[] {
  const invalid = costFields
    .filter(({ key, min, max }) => {
      const n = draftNumber(draft[key]);
      return !(n >= min && n <= max);
    })
    .map((f) => f.label);
  const minutes = eventFields.map(({ key }) => draftNumber(eventDraft[key]));
  const badMinute = minutes.some((m) => !Number.isInteger(m) || m < 0 || m > maxEventMinutes);
  if (badMinute || minutes.every((m) => m === 0)) invalid.push(EVENT_WINDOW_LABEL);
  return invalid;
}

/** The run settings of the drafts, keys in the order the core reads them. */
export function runSettings(draft: CostDraft, eventDraft: EventDraft, holdout: HoldoutChoice, cutoff: string | null): BacktestSettings {
  const settings: BacktestSettings = {
    initialCapital: draftNumber(draft.initialCapital),
    feePct: draftNumber(draft.feePct),
    slippagePct: draftNumber(draft.slippagePct),
  };
  if (holdout !== "cutoff") settings.holdoutPct = holdout;
  else if (cutoff !== null) settings.holdoutFrom = dayStartMs(cutoff);
  settings.eventWindow = {
    beforeMinutes: draftNumber(eventDraft.beforeMinutes),
    afterMinutes: draftNumber(eventDraft.afterMinutes),
  };
  return settings;
}

const rejectionText = (reason: unknown): string => (typeof reason === "string" ? reason : String(reason));

/** A cutoff day the settings can use, else null. */
const usableCutoff = (cutoff: unknown): string | null =>
  typeof cutoff === "string" && Number.isFinite(dayStartMs(cutoff)) ? cutoff : null;

const persistDrafts = (environmentId: string, { draft, eventDraft, holdout }: RunControllerState) =>
  mergeEngineState(environmentId, { draft, eventDraft, holdout });

export function createRunController(
  environmentId: string,
  graph: GraphDocument,
  deps: RunControllerDeps = defaultDeps,
): RunControllerStore {
  const stored = readEngineState(environmentId);
  let generation = 0;
  let currentGraph = graph;
  let graphSig = graphSignature(graph);
  let cutoffKnown = false;

  const isStale = (run: RunReport | null) => !!run?.graphSnapshot && graphSignature(run.graphSnapshot) !== graphSig;

  const store = createStore<RunControllerState & RunControllerActions>()((set, get) => {
    /** Applies a change with everything derived from it, and stores what must outlive the page. */
    const update = (change: Partial<RunControllerState>) => {
      const before = get();
      const next = { ...before, ...change };
      if (cutoffKnown && next.cutoff === null && next.holdout === "cutoff") next.holdout = 0;
      const draftsChanged =
        next.draft !== before.draft || next.eventDraft !== before.eventDraft || next.holdout !== before.holdout;
      if (draftsChanged) {
        next.invalid = invalidDrafts(next.draft, next.eventDraft);
      }
      if (draftsChanged || next.cutoff !== before.cutoff) {
        next.settings = runSettings(next.draft, next.eventDraft, next.holdout, next.cutoff);
      }
      if (next.run !== before.run) next.stale = isStale(next.run);
      set(next);
      if (draftsChanged) persistDrafts(environmentId, next);
      if (next.run && next.run !== before.run) mergeEngineState(environmentId, { backtestRunId: next.run.runId });
    };
    const adopt = (run: RunReport) => {
      generation += 1;
      update({ busy: false, error: null, run });
    };
    const setCutoff = (cutoff: unknown) => {
      cutoffKnown = true;
      update({ cutoff: usableCutoff(cutoff) });
    };

    const draft = stored.draft ?? {
      initialCapital: String(defaultCosts.initialCapital),
      feePct: String(defaultCosts.feePct),
      slippagePct: String(defaultCosts.slippagePct),
    };
    const eventDraft = stored.eventDraft ?? {
      beforeMinutes: String(defaultEventWindow.beforeMinutes),
      afterMinutes: String(defaultEventWindow.afterMinutes),
    };
    const holdout = stored.holdout ?? 0;
    const run = deps.registry.getRun(environmentId);

    return {
      draft,
      eventDraft,
      holdout,
      cutoff: null,
      invalid: invalidDrafts(draft, eventDraft),
      settings: runSettings(draft, eventDraft, holdout, null),
      run,
      busy: false,
      error: null,
      stale: isStale(run),

      change: (key, text) => update({ draft: { ...get().draft, [key]: text } }),
      changeEvent: (key, text) => update({ eventDraft: { ...get().eventDraft, [key]: text } }),
      setHoldout: (choice) => update({ holdout: choice }),

      async execute(datasetId, kind, signals) {
        const mine = ++generation;
        update({ busy: kind, error: null });
        const { settings } = get();
        const ablation = kind === "ablation";
        try {
          const answer = signals
            ? await deps.commands.signals(signals.text, signals.fileName, datasetId, settings, ablation, environmentId)
            : await deps.commands[kind](structuredClone(currentGraph), datasetId, settings, environmentId);
          if (mine !== generation) return;
          update({ run: answer });
          deps.registry.setRun(environmentId, answer);
        } catch (reason) {
          if (mine === generation) update({ error: rejectionText(reason) });
        } finally {
          if (mine === generation) update({ busy: false });
        }
      },

      show(shown) {
        adopt(shown);
        deps.registry.setRun(environmentId, shown);
      },

      setGraph(next) {
        if (next === currentGraph) return;
        currentGraph = next;
        const sig = graphSignature(next);
        if (sig === graphSig) return;
        graphSig = sig;
        set({ stale: isStale(get().run) });
      },

      connect() {
        let connected = true;
        let announced = false;
        const unwatch = deps.registry.watchRun(environmentId, adopt);
        const unsubscribe = deps.cutoff.subscribe((setting) => {
          announced = true;
          setCutoff(setting?.cutoff);
        });
        // A failure to read the cutoff counts as no cutoff; a change announced meanwhile is newer.
        const first = (cutoff: unknown) => connected && !announced && setCutoff(cutoff);
        deps.cutoff.get().then(
          (setting) => first(setting?.cutoff),
          () => first(null),
        );
        const shown = deps.registry.getRun(environmentId);
        if (shown && shown !== get().run) adopt(shown);
        return () => {
          connected = false;
          generation += 1;
          unwatch();
          unsubscribe();
        };
      },
    };
  });
  persistDrafts(environmentId, store.getState());
  return store;
}

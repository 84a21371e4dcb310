// The state and actions of one environment's Engine view: the data it runs on (a Binance market or
// an own dataset), downloads, imports, calculations, signals files and comparisons. Each import,
// download and calculation takes the next number of the operation counter, and only the latest
// operation may change the view when it ends.
import { createStore, type StoreApi } from "zustand/vanilla";
import type { GraphDocument } from "../../shared/graphDocument";
import {
  engineCommands,
  onDatasetDownloaded,
  type CalculationRun,
  type DatasetManifest,
  type DownloadRequest,
  type EngineCommands,
  type ImportSpec,
  type RunReport,
  type SignalsRunInput,
} from "../../api/engineCommands";
import { defaultPeriod } from "../engineDays";
import { cleanSymbol, marketOfDataset } from "../downloadRequest";
import { mergeEngineState, readEngineState, type EngineStateChanges } from "../engineState";
import { clampIndex } from "../runFormat";
import { csvImportLimit, signalsFileLimit } from "../runLimits";
import type { RunControllerStore, RunKind } from "../runController";
import { runRegistry, type RunRegistry } from "../runRegistry";
import type { RestoredRuns } from "../restoreRuns";
import { runComparison, storedComparison, type Comparison, type ComparisonRow } from "../comparison/comparison";
import { defaultComparePairs } from "../toolbar/comparePairs";
import { DefaultImportSpec } from "../provenance/provenance";
import { deriveEngine, type EngineDerived, type Source, type StrategyMode } from "./engineStatus";
import { failureText, readUtf8File, type ChosenFile } from "./fileText";

export const CSV_TOO_LARGE = "CSV exceeds the 20 MiB import limit. Nothing was imported.";
export const SIGNALS_TOO_LARGE = "The signals file exceeds 20 MiB.";
export const SIGNALS_NOT_TEXT = "The signals file must be UTF-8 text.";

export interface EngineViewState {
  latest: string;
  source: Source;
  market: DownloadRequest;
  importSpec: ImportSpec;
  datasets: DatasetManifest[];
  csvId: string;
  calculation: CalculationRun | null;
  observation: number;
  working: boolean;
  error: string | null;
  downloading: boolean;
  downloadError: string | null;
  importOpen: boolean;
  importError: string | null;
  comparePairs: string[];
  comparison: Comparison | null;
  mode: StrategyMode;
  signals: SignalsRunInput | null;
  signalsError: string | null;
  graph: GraphDocument;
}

export interface EngineViewActions {
  setMarket(changes: Partial<DownloadRequest>): void;
  choosePair(symbol: string): void;
  chooseDataset(id: string): void;
  selectDataset(manifest: DatasetManifest): void;
  openImport(): void;
  closeImport(): void;
  changeImportSpec<K extends keyof ImportSpec>(key: K, value: ImportSpec[K]): void;
  importCsvFile(file: ChosenFile): Promise<void>;
  setMode(mode: StrategyMode): void;
  loadSignalsFile(file: ChosenFile): Promise<void>;
  setComparePairs(pairs: string[]): void;
  setObservation(index: number): void;
  setGraph(graph: GraphDocument): void;
  /** The id of the dataset to run on, downloading the market first when it is not stored. */
  ensureDataset(): Promise<string | null>;
  runBacktest(kind: RunKind): Promise<void>;
  runCalculation(): Promise<void>;
  runComparison(): Promise<void>;
  openComparisonRow(row: ComparisonRow): void;
  closeComparison(): void;
  /** The view became visible (true) or hidden (false); becoming visible lists the datasets again. */
  setVisible(visible: boolean): void;
  /** Starts following the run registry and the page's downloads; the answer ends the view. */
  connect(): () => void;
}

export type EngineViewStore = StoreApi<EngineViewState & EngineViewActions>;

export interface EngineViewDeps {
  commands: Pick<EngineCommands, "list" | "downloadBinance" | "import" | "run" | "backtest">;
  registry: Pick<RunRegistry, "getRun" | "watchRun">;
  onDownloaded: (listener: (manifest: DatasetManifest) => void) => () => void;
  now: () => number;
}

const defaultDeps: EngineViewDeps = {
  commands: engineCommands,
  registry: runRegistry,
  onDownloaded: onDatasetDownloaded,
  now: Date.now,
};

/** Everything the view derives from its state, the graph and the run controller. */
export function derivedOf(state: EngineViewState): EngineDerived {
  return deriveEngine({ ...state, hasSignals: state.signals !== null }, state.graph);
}

const withDataset = (list: DatasetManifest[], manifest: DatasetManifest): DatasetManifest[] =>
  list.some((m) => m.id === manifest.id) ? list : [...list, manifest];

/** The stored choices, else what the environment's shown run used, else BTCUSDT 1h over the default period. */
function initialState(environmentId: string, graph: GraphDocument, restored: RestoredRuns, deps: EngineViewDeps): EngineViewState {
  const stored = readEngineState(environmentId);
  const period = defaultPeriod(deps.now());
  const run = deps.registry.getRun(environmentId);
  const runDataset = run?.dataset;
  const runMarket = runDataset ? marketOfDataset(runDataset) : null;
  const ownRunData = runDataset !== undefined && runMarket === null;
  const calculation = restored.calculation;
  const observation = calculation ? clampIndex(stored.calculationIndex ?? 0, calculation.timestamps.length) : 0;
  return {
    latest: period.to,
    source: stored.source ?? (ownRunData ? "csv" : "binance"),
    market: stored.market ?? runMarket ?? { symbol: "BTCUSDT", interval: "1h", ...period },
    importSpec: { ...DefaultImportSpec },
    datasets: [],
    csvId: stored.csvId ?? (ownRunData ? runDataset.id : ""),
    calculation,
    observation,
    working: false,
    error: null,
    downloading: false,
    downloadError: null,
    importOpen: false,
    importError: null,
    comparePairs: stored.comparePairs ?? [...defaultComparePairs],
    comparison: restored.comparison,
    mode: stored.strategy ?? (run?.signalsFile ? "signals" : "canvas"),
    signals: null,
    signalsError: null,
    graph,
  };
}

/** The market moved to the one interval a canvas strategy is fixed to. */
function followFixedInterval(state: EngineViewState): DownloadRequest {
  if (state.mode !== "canvas") return state.market;
  const fixed = derivedOf(state).facts.fixed;
  return fixed !== null && fixed !== state.market.interval ? { ...state.market, interval: fixed } : state.market;
}

/** What the engine state keeps of the view, stored whenever one of its parts changes. */
function persistChanges(environmentId: string, next: EngineViewState, before: EngineViewState): void {
  const changes: EngineStateChanges = {};
  if (
    next.source !== before.source ||
    next.market !== before.market ||
    next.csvId !== before.csvId ||
    next.mode !== before.mode ||
    next.comparePairs !== before.comparePairs
  ) {
    Object.assign(changes, {
      source: next.source,
      market: next.market,
      csvId: next.csvId === "" ? undefined : next.csvId,
      strategy: next.mode,
      comparePairs: next.comparePairs,
    });
  }
  if (next.calculation !== before.calculation || next.observation !== before.observation) {
    changes.calculationRunId = next.calculation?.runId;
    changes.calculationIndex = next.calculation ? next.observation : undefined;
  }
  if (next.comparison !== before.comparison) {
    changes.comparison = next.comparison ? storedComparison(next.comparison) : undefined;
  }
  if (Object.keys(changes).length > 0) mergeEngineState(environmentId, changes);
}

export function createEngineViewStore(
  environmentId: string,
  graph: GraphDocument,
  restored: RestoredRuns,
  controller: RunControllerStore,
  deps: EngineViewDeps = defaultDeps,
): EngineViewStore {
  let operation = 0;
  let generation = 0;
  let visibility = 0;
  let signalsChoice = 0;
  const { commands } = deps;

  const store = createStore<EngineViewState & EngineViewActions>()((set, get) => {
    /** Applies a change when `current` still holds (the operation or comparison is the latest). */
    const setIf = (current: () => boolean, change: Partial<EngineViewState>) => {
      if (current()) set(change);
    };
    const addDataset = (manifest: DatasetManifest) => set({ datasets: withDataset(get().datasets, manifest) });

    /** Whether the operation taken as `mine` is still the latest. */
    const latestOp = (mine: number) => () => mine === operation;

    const binanceMarket = (market: DownloadRequest) => set({ source: "binance", market, downloadError: null });

    return {
      ...initialState(environmentId, graph, restored, deps),

      setMarket: (changes) => binanceMarket({ ...get().market, ...changes }),
      choosePair: (symbol) => binanceMarket({ ...get().market, symbol }),
      chooseDataset: (id) => set({ source: "csv", csvId: id }),
      selectDataset(manifest) {
        const market = marketOfDataset(manifest);
        if (market) set({ source: "binance", market });
        else set({ source: "csv", csvId: manifest.id });
      },
      openImport: () => set({ importOpen: true, importError: null }),
      closeImport: () => set({ importOpen: false }),
      changeImportSpec: (key, value) => set({ importSpec: { ...get().importSpec, [key]: value } }),

      async importCsvFile(file) {
        const mine = ++operation;
        const current = latestOp(mine);
        set({ working: true, importError: null });
        try {
          const text = await readUtf8File(file, csvImportLimit, CSV_TOO_LARGE);
          const manifest = await commands.import(text, file.name, get().importSpec);
          const list = await commands.list();
          setIf(current, { datasets: withDataset(list, manifest), source: "csv", csvId: manifest.id, importOpen: false });
        } catch (reason) {
          setIf(current, { importError: failureText(reason) });
        } finally {
          setIf(current, { working: false });
        }
      },

      setMode: (mode) => set({ mode, signalsError: null }),

      async loadSignalsFile(file) {
        const mine = ++signalsChoice;
        set({ signalsError: null });
        try {
          const text = await readUtf8File(file, signalsFileLimit, SIGNALS_TOO_LARGE, SIGNALS_NOT_TEXT);
          if (mine === signalsChoice) set({ signals: { text, fileName: file.name } });
        } catch (reason) {
          if (mine === signalsChoice) set({ signals: null, signalsError: failureText(reason) });
        }
      },

      setComparePairs: (pairs) => set({ comparePairs: pairs }),
      setObservation: (index) => {
        const calculation = get().calculation;
        set({ observation: clampIndex(index, calculation?.timestamps.length ?? 0) });
      },
      setGraph: (next) => {
        if (next !== get().graph) set({ graph: next });
      },

      async ensureDataset() {
        const state = get();
        if (state.source === "csv") return state.csvId === "" ? null : state.csvId;
        const derived = derivedOf(state);
        if (derived.matching) return derived.matching.id;
        if (derived.requestProblem !== null) return null;
        const mine = ++operation;
        const current = latestOp(mine);
        set({ working: true, downloading: true, downloadError: null, error: null });
        try {
          const request = { ...state.market, symbol: cleanSymbol(state.market.symbol) };
          const manifest = await commands.downloadBinance(request);
          const list = await commands.list();
          if (!current()) return null;
          set({ datasets: withDataset(list, manifest) });
          return manifest.id;
        } catch (reason) {
          setIf(current, { downloadError: failureText(reason) });
          return null;
        } finally {
          setIf(current, { working: false, downloading: false });
        }
      },

      async runBacktest(kind) {
        const id = await get().ensureDataset();
        if (id === null) return;
        const { mode, signals } = get();
        await controller.getState().execute(id, kind, mode === "signals" ? signals : null);
      },

      async runCalculation() {
        const id = await get().ensureDataset();
        if (id === null) return;
        const mine = ++operation;
        const current = latestOp(mine);
        set({ working: true, error: null });
        try {
          const calculation = await commands.run(structuredClone(get().graph), id);
          setIf(current, { calculation, observation: 0 });
        } catch (reason) {
          setIf(current, { error: failureText(reason) });
        } finally {
          setIf(current, { working: false });
        }
      },

      async runComparison() {
        const mine = ++generation;
        const current = () => mine === generation;
        const state = get();
        set({ working: true, error: null });
        await runComparison(
          {
            environmentId,
            pairs: state.comparePairs,
            graph: state.graph,
            settings: controller.getState().settings,
            market: state.market,
            latest: state.latest,
            datasets: state.datasets,
          },
          {
            current,
            show: (comparison) => setIf(current, { comparison }),
            addDataset: (manifest) => current() && addDataset(manifest),
            done: () => setIf(current, { working: false }),
          },
          commands,
        );
      },

      openComparisonRow(row) {
        const comparison = get().comparison;
        if (!comparison || !row.run) return;
        const { interval, from, to } = comparison.request;
        set({ source: "binance", market: { symbol: row.symbol, interval, from, to }, downloadError: null });
        controller.getState().show(row.run);
      },

      closeComparison() {
        if (!get().comparison?.running) set({ comparison: null });
      },

      setVisible(visible) {
        const mine = ++visibility;
        if (!visible) return;
        commands.list().then(
          (list) => mine === visibility && set({ datasets: list }),
          (reason) => mine === visibility && set({ error: failureText(reason) }),
        );
      },

      connect() {
        const unwatch = deps.registry.watchRun(environmentId, (run: RunReport) => {
          if (!run.dataset) return;
          addDataset(run.dataset);
          get().selectDataset(run.dataset);
        });
        const unlisten = deps.onDownloaded(addDataset);
        return () => {
          operation += 1;
          generation += 1;
          visibility += 1;
          signalsChoice += 1;
          unwatch();
          unlisten();
        };
      },
    };
  });

  // The market follows the interval a canvas strategy is fixed to; the choices are stored as they change.
  const fixed = followFixedInterval(store.getState());
  if (fixed !== store.getState().market) store.setState({ market: fixed });
  store.subscribe((next, before) => {
    persistChanges(environmentId, next, before);
    if (next.graph !== before.graph || next.mode !== before.mode || next.market !== before.market) {
      const market = followFixedInterval(next);
      if (market !== next.market) store.setState({ market });
    }
  });
  return store;
}

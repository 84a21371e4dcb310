// Binance markets of the Engine: the request check and which stored dataset is which market.
import type { DatasetManifest, DownloadRequest } from "../api/engineCommands";
import { DAY_MS, dayStartMs, isoDay } from "./engineDays";
import { groupedNumber } from "./runFormat";
import { intervalName, isRunInterval, maxDatasetDays, secondsOf } from "./runLimits";

const BINANCE = "Binance";
/** The first day the exchange has spot candles for. */
export const FIRST_DATA_DAY = "2017-07-01";
const PAIR = /^[A-Z0-9]{5,20}$/;

export const cleanSymbol = (symbol: string): string => symbol.trim().toUpperCase();

/** The first problem of a download request, or null; `latest` is the last day that may be asked for. */
export function downloadRequestCheck(request: DownloadRequest, latest: string): string | null {
  if (!PAIR.test(cleanSymbol(request.symbol))) {
    return "Write a pair such as BTCUSDT, or search by name, for example gold.";
  }
  const days = Math.round((dayStartMs(request.to) - dayStartMs(request.from)) / DAY_MS) + 1;
  if (!(days >= 1)) return "From must be on or before To.";
  if (request.to > latest) return `Binance publishes each day after it ends (UTC). The latest is ${latest}.`;
  if (request.from < FIRST_DATA_DAY) return "Binance spot candles start in July 2017.";
  const max = maxDatasetDays(request.interval);
  if (days > max) return `At ${request.interval} a dataset holds at most ${groupedNumber(max)} days.`;
  return null;
}

function matches(manifest: DatasetManifest, request: DownloadRequest): boolean {
  const spec = manifest.spec;
  const seconds = secondsOf(request.interval);
  return (
    spec?.venue === BINANCE &&
    spec.symbol === cleanSymbol(request.symbol) &&
    spec.intervalSeconds === seconds &&
    manifest.firstTimestamp === dayStartMs(request.from) &&
    manifest.lastTimestamp === dayStartMs(request.to) + DAY_MS - seconds * 1000
  );
}

/** The first stored dataset that holds exactly the requested market, whole days included. */
export function matchingDataset(manifests: readonly DatasetManifest[], request: DownloadRequest): DatasetManifest | undefined {
  return manifests.find((m) => matches(m, request));
}

/** The Binance market a dataset holds in whole UTC days, or null for the user's own data. */
export function marketOfDataset(manifest: DatasetManifest): DownloadRequest | null {
  const spec = manifest.spec;
  if (spec?.venue !== BINANCE) return null;
  const interval = intervalName(spec.intervalSeconds);
  if (!isRunInterval(interval)) return null;
  const request = { symbol: spec.symbol, interval, from: isoDay(manifest.firstTimestamp), to: isoDay(manifest.lastTimestamp) };
  return matches(manifest, request) ? request : null;
}

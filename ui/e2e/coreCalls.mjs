// Commands of the real core from node: the host's loopback calls with the page's token, and a
// synthetic candle dataset and strategy for runs whose answers the page's tests read.

/** A caller of the host at `url` (its first output line): call(name, args) answers the JSON or throws the core's text. */
export function coreCaller(url) {
  const address = new URL(url);
  const token = address.searchParams.get("token");
  return async function call(name, args = {}) {
    const response = await fetch(`${address.origin}/ipc/${encodeURIComponent(name)}`, {
      method: "POST",
      headers: { "Content-Type": "application/json", "X-Velmar-Token": token },
      body: JSON.stringify(args),
    });
    const text = await response.text();
    const value = text === "" ? undefined : JSON.parse(text);
    if (!response.ok) throw new Error(`${name}: ${typeof value === "string" ? value : text}`);
    return value;
  };
}

const HOUR = 3_600_000;
// 2024-03-01 00:00 UTC.
const FIRST_OPEN = Date.UTC(2024, 2, 1);

/** A repeatable pseudo-random source (mulberry32). */
function randomSource(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

/** Hourly candles of a random walk with a slow wave: entries and exits of every kind, wins and losses. */
export function syntheticCsv(rows = 2400) {
  const random = randomSource(20240301);
  const lines = ["timestamp,open,high,low,close,volume"];
  let walk = 0;
  let previous = 100;
  for (let i = 0; i < rows; i++) {
    walk += (random() + random() + random() - 1.5) * 0.009;
    const close = Math.round(100 * Math.exp(walk + 0.025 * Math.sin(i / 9)) * 100) / 100;
    const high = Math.max(previous, close) * (1 + random() * 0.004);
    const low = Math.min(previous, close) * (1 - random() * 0.004);
    lines.push(`${FIRST_OPEN + i * HOUR},${previous},${high.toFixed(2)},${low.toFixed(2)},${close},${Math.round(10 + random() * 90)}`);
    previous = close;
  }
  return `${lines.join("\n")}\n`;
}

export const syntheticSpec = {
  symbol: "SYNUSDT",
  venue: "Synthetic",
  baseCurrency: "SYN",
  quoteCurrency: "USDT",
  intervalSeconds: 3600,
  timestampFormat: "unix_millis",
  source: "Synthetic candles <two waves> & a \"slow\" rise",
};

export const syntheticFileName = "synthetic <1h> & 'waves'.csv";

const node = (id, kind, x, params = {}) => ({ id, kind, x, y: 0, params });
const edge = (source, target, targetPort) => ({ id: `${source}-${target}-${targetPort}`, source, sourcePort: "value", target, targetPort });

/**
 * RSI below 45 and price rising enters, with a 2 % stop; price falling or RSI above 60 exits, with a
 * 4 h conversion so the run has a higher timeframe. The tags carry the characters HTML must escape.
 */
export function syntheticGraph() {
  return {
    formatVersion: 1,
    nodes: [
      node("price", "official.price_series@1", 0),
      node("rsi", "official.rsi@1", 200, { period: 14 }),
      node("dip", "official.compare_level@1", 400, { operator: "lt", level: 45, __appearance: { tag: `RSI < 45 & "dip"` } }),
      node("rising", "official.rising@1", 400, { period: 2, __appearance: { tag: "Rising <2> 'bars'" } }),
      node("both", "official.and@1", 600),
      node("falling", "official.falling@1", 400, { period: 3 }),
      node("hot", "official.compare_level@1", 400, { operator: "gt", level: 60 }),
      node("either", "official.or@1", 600),
      node("daily", "official.to_timeframe@1", 200, { timeframe: "4h" }),
      node("entry", "strategy.long_entry@1", 800, { stop_loss_pct: 2 }),
      node("exit", "strategy.long_exit@1", 800),
    ],
    edges: [
      edge("price", "rsi", "series"),
      edge("rsi", "dip", "series"),
      edge("price", "rising", "series"),
      edge("dip", "both", "left"),
      edge("rising", "both", "right"),
      edge("both", "entry", "signal"),
      edge("price", "falling", "series"),
      edge("rsi", "hot", "series"),
      edge("falling", "either", "left"),
      edge("hot", "either", "right"),
      edge("either", "exit", "signal"),
      edge("price", "daily", "series"),
    ],
    viewport: { x: 0, y: 0, zoom: 1 },
  };
}

export const syntheticSettings = (holdoutPct = 0) => ({
  initialCapital: 10000,
  feePct: 0.1,
  slippagePct: 0.05,
  holdoutPct,
  eventWindow: { beforeMinutes: 60, afterMinutes: 240 },
});

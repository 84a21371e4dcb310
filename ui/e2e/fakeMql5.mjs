// The fake core's `mql5_translate`: the command's checks of its request, then a canned translation of
// the RSI swing Expert Advisor below. Each finding is placed where its snippet first occurs in the
// text as sent (UTF-16 positions, as the core answers); findings whose snippet is missing are left out.
//   fakeTranslate({ source: RSI_SWING_EA, point: null }).pieces.length   // 11

export const RSI_SWING_EA = `//+------------------------------------------------------------------+
//| RSI swing 📈 buys the dip and sells above the average             |
//+------------------------------------------------------------------+
#include <Trade\\Trade.mqh>

input int    RsiPeriod  = 14;
input double Oversold   = 45.0;
input int    StopPoints = 300;
input bool   UseExit    = true;

CTrade trade;
int rsiHandle, smaHandle;

int OnInit()
  {
   rsiHandle = iRSI(_Symbol, PERIOD_H1, RsiPeriod, PRICE_CLOSE);
   smaHandle = iMA(_Symbol, PERIOD_H1, 20, 0, MODE_SMA, PRICE_CLOSE);
   return(INIT_SUCCEEDED);
  }

void OnTick()
  {
   double rsi[], sma[];
   ArraySetAsSeries(rsi, true);
   CopyBuffer(rsiHandle, 0, 0, 3, rsi);
   CopyBuffer(smaHandle, 0, 0, 3, sma);
   double close = iClose(_Symbol, PERIOD_H1, 1);
   Comment("RSI: ", rsi[1]);
   if(!PositionSelect(_Symbol))
     {
      if(rsi[1] < Oversold)
         trade.Buy(0.1, _Symbol, 0, close - StopPoints * _Point, 0);
     }
   else if(UseExit && close > sma[1])
      trade.PositionClose(_Symbol);
  }
`;

const STOP = "close - StopPoints * _Point";

/** [snippet, verdict, group, title, detail]; an empty snippet span marks nothing but is listed. */
function findings(point) {
  const stop = point
    ? ["different", "risk", "Stop 300 points below the close", `With a point size of ${point} the stop lies ${300 * point} below the entry close.`]
    : ["unsupported", "risk", "Stop in points", "Without a point size VELMAR reads this distance as unknown and leaves the stop out."];
  return [
    ["#include <Trade\\Trade.mqh>", "unsupported", "structure", "Included file not opened", "VELMAR reads one file. The trade library is known by its calls."],
    ["int OnInit()", "exact", "structure", "Start-up handler read", "The handles that OnInit makes are read as the indicators they name.", true],
    ["iRSI(_Symbol, PERIOD_H1, RsiPeriod, PRICE_CLOSE)", "exact", "indicator", "RSI(14) of the close", "The RSI node computes the same 14-candle RSI."],
    ["iMA(_Symbol, PERIOD_H1, 20, 0, MODE_SMA, PRICE_CLOSE)", "exact", "indicator", "SMA(20) of the close", "The SMA node computes the same average."],
    ["ArraySetAsSeries(rsi, true);", "ignored", "structure", "Array direction", "The graph reads candles back from the last closed one without it."],
    ['Comment("RSI: ", rsi[1]);', "ignored", "structure", "Chart comment", "Text on the MetaTrader chart is not part of the strategy."],
    ["rsi[1] < Oversold", "exact", "entry", "RSI below 45", "The entry compares the last closed candle's RSI with 45."],
    ["trade.Buy(0.1, _Symbol, 0, close - StopPoints * _Point, 0)", "different", "entry", "Buy at the next open", "The code buys at once at the ask; VELMAR enters at the open of the next candle."],
    [STOP, ...stop],
    ["close > sma[1]", "exact", "exit", "Close above the SMA", "The exit compares the last close with its 20-candle average."],
    ["trade.PositionClose(_Symbol);", "different", "exit", "Close at the next open", "VELMAR leaves at the open of the candle after the signal."],
  ];
}

const node = (n, kind, params, x, y) => ({ id: `mql-${n}`, kind, x, y, params });
const edge = (n, source, target, targetPort) => ({ id: `mql-e${n}`, source: `mql-${source}`, sourcePort: "value", target: `mql-${target}`, targetPort });

/** Price into RSI(14) below 45 for the entry; the close above its SMA(20) for the exit. */
const graph = () => ({
  formatVersion: 1,
  nodes: [
    node(1, "official.price_series@1", {}, 0, 120),
    node(2, "official.rsi@1", { period: 14 }, 280, 0),
    node(3, "official.compare_level@1", { operator: "lt", level: 45 }, 560, 0),
    node(4, "strategy.long_entry@1", {}, 840, 0),
    node(5, "official.sma@1", { period: 20 }, 280, 260),
    node(6, "official.compare@1", { operator: "gt" }, 560, 260),
    node(7, "strategy.long_exit@1", {}, 840, 260),
  ],
  edges: [edge(1, 1, 2, "series"), edge(2, 2, 3, "series"), edge(3, 3, 4, "signal"), edge(4, 1, 5, "series"), edge(5, 1, 6, "left"), edge(6, 5, 6, "right"), edge(7, 6, 7, "signal")],
  viewport: { x: 0, y: 0, zoom: 1 },
});

const lineAt = (source, at) => 1 + [...source.slice(0, at)].filter((c) => c === "\n").length;

export function fakeTranslate({ source, point = null }) {
  if (point !== null && !(Number.isFinite(point) && point >= 2.2250738585072014e-308 && point <= 1000)) {
    throw "The point size must be a positive number, such as 0.00001.";
  }
  if (typeof source !== "string" || source.trim() === "") throw "There is no code to read.";
  if (Buffer.byteLength(source, "utf8") > 2_000_000) throw "This file is larger than 2 MB. VELMAR reads one Expert Advisor at a time.";
  const pieces = findings(point)
    .map(([snippet, verdict, group, title, detail, empty]) => ({ at: source.indexOf(snippet), snippet, verdict, group, title, detail, empty }))
    .filter((f) => f.at >= 0)
    .map(({ at, snippet, verdict, group, title, detail, empty }) => ({
      verdict,
      group,
      title,
      detail,
      start: at,
      end: empty ? at : at + snippet.length,
      line: lineAt(source, at),
    }))
    .sort((a, b) => a.start - b.start || a.end - b.end);
  const count = (verdict) => pieces.filter((p) => p.verdict === verdict).length;
  const useExit = source.indexOf("input bool   UseExit");
  return {
    kind: source.includes("OnTick") ? "expert" : "unknown",
    pieces,
    summary: {
      exact: count("exact"),
      different: count("different"),
      unsupported: count("unsupported"),
      ignored: count("ignored"),
      headline: "VELMAR can build this Expert Advisor as a graph, with the differences listed below.",
      entry: "RSI(14) of the close below 45",
      exit: "the close above its SMA(20)",
      timeframe: source.includes("PERIOD_H1") ? "H1" : null,
    },
    graph: source.includes("OnTick") ? graph() : null,
    decidedInputs: useExit < 0 ? [] : [{ name: "UseExit", value: "true", line: lineAt(source, useExit) }],
    usesPoints: source.includes(STOP),
    rebuilt: [],
  };
}

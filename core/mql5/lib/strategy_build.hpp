#pragma once
// The long strategy of a run: the buys and the closes that exit, the market and timeframe the
// comparisons read, each comparison translated alone, the calls grouped, the stop, target and
// daily limit of the kept buys, and the Long entry and exit nodes in one graph.
//   StrategyBuild built = build_strategy(registry, run);
//   built.graph;         // none without an entry signal
//   built.entry_label;   // "SMA(10) crosses above SMA(30)"
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "composition/registry.hpp"
#include "mql5/exec/entries_per_day.hpp"
#include "mql5/exec/executor.hpp"
#include "mql5/lib/call_grouping.hpp"
#include "mql5/lib/levels.hpp"
#include "strategy/graph_document.hpp"

namespace velmar::mql5 {

// A line of an indicator that a comparison reads.
struct IndicatorLine {
  Shared<IndicatorCall> call;
  std::int64_t buffer = 0;
};

struct StrategyBuild {
  std::vector<TradeCall> buys;                            // daily limits taken out of their conditions
  std::vector<std::optional<DayEntryLimit>> buy_limits;  // one per buy
  std::vector<TradeCall> closes;                          // those that exit
  SpanMap first_spans;
  SymbolArg main_market = SymbolArg::chart();
  TimeframeArg run_timeframe = TimeframeArg::chart();
  ComparisonOutcomes outcomes;
  std::vector<IndicatorLine> indicator_lines;
  CallGroup entry_group;
  CallGroup exit_group;
  CommonLevel stop_level;
  CommonLevel target_level;
  LevelOutcome stop;
  LevelOutcome target;
  std::optional<DayEntryLimit> day_limit;

  bool entry_reads_candles = false;  // the joined entry condition reads candles, or is a constant
  std::optional<strategy::GraphDocument> graph;
  std::optional<std::string> entry_label;  // of the entry signal, with the graph
  std::optional<std::string> exit_label;   // of the exit condition, with the exit node
};

[[nodiscard]] StrategyBuild build_strategy(const composition::Registry& registry, const ExpertRun& run);

// The buys the per-buy findings look at: the kept ones, or all of them when none is kept.
[[nodiscard]] std::vector<TradeCall> buys_in_view(const StrategyBuild& built);

// The timeframe a series reads, or none for the kinds that read no candles of their own.
[[nodiscard]] std::optional<TimeframeArg> series_timeframe(const SymbolicSeries& series);

}  // namespace velmar::mql5

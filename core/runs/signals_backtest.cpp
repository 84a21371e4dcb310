/*
 * Turns rule columns computed elsewhere into one entry and at most one exit condition and
 * backtests them. A run parses the file, merges the rules candle by candle, finds the first bar
 * where trading may begin and hands all this to the general backtest report, which is given an
 * empty graph because the conditions come from the file. The keys that describe a graph are then
 * removed and a description of the file is put in. A failure in parsing or reporting ends the run
 * and is returned.
 */
#include "runs/signals_backtest.hpp"

#include <algorithm>
#include <vector>

#include "runs/backtest_report.hpp"

namespace velmar::runs {

using simulation::StrategySignal;
using support::Json;
using support::Result;

namespace {

// Report readers see this text as the rules of the run, so it has to change together with
// all_of_states and any_of_states.
constexpr std::string_view kSignalsLogic =
    "Buys at the next open when every entry rule is 1, sells at the next open when any exit rule is 1. Empty cells "
    "and candles without a row are unknown and never open or close a position.";
constexpr std::string_view kSignalsNote =
    "These signals were computed outside VELMAR. VELMAR cannot check that they use only data available at each "
    "close, so a result here is only as honest as the file.";

// Every rule must hold; one unknown rule makes the whole unknown.
StrategySignal all_of_states(const std::vector<const SignalRule*>& rules, std::size_t i) {
  // A no must not end the loop, because a later unknown outranks it: no followed by unknown gives
  // unknown. With an empty list the result is yes.
  bool all_true = true;
  for (const SignalRule* rule : rules) {
    if (rule->values[i] == SignalState::unknown) return StrategySignal::unknown;
    all_true = all_true && rule->values[i] == SignalState::yes;
  }
  return all_true ? StrategySignal::yes : StrategySignal::no;
}

// One rule that holds is enough, whatever the others are.
StrategySignal any_of_states(const std::vector<const SignalRule*>& rules, std::size_t i) {
  // An unknown is only remembered, since a later yes still decides: unknown then yes gives yes,
  // unknown then no gives unknown.
  bool any_unknown = false;
  for (const SignalRule* rule : rules) {
    if (rule->values[i] == SignalState::yes) return StrategySignal::yes;
    any_unknown = any_unknown || rule->values[i] == SignalState::unknown;
  }
  return any_unknown ? StrategySignal::unknown : StrategySignal::no;
}

template <class Combine>
strategy::CompiledCondition combined_condition(const std::vector<const SignalRule*>& rules, std::size_t candles,
                                     Combine combine) {
  // Warmup starts at the candle count, the value it keeps when no candle is known, and drops once
  // to the first known index: unknown, unknown, yes, no gives 2. Unknown candles are skipped
  // before values.set, so they keep the unknown they start with.
  strategy::CompiledCondition out{std::vector<StrategySignal>(candles), composition::Observations::unknown(candles), candles};
  for (std::size_t i = 0; i < candles; ++i) {
    const StrategySignal state = combine(rules, i);
    out.signals[i] = state;
    if (state == StrategySignal::unknown) continue;
    out.values.set(i, state == StrategySignal::yes ? 1.0 : 0.0);
    out.warmup = std::min(out.warmup, i);
  }
  return out;
}

Json signals_file_info(const SignalsFile& file, const datasets::Dataset& dataset) {
  // The rows entry counts the file's data lines while candles counts the whole dataset, so 4 rows
  // over 30 candles show how little of it the file covers.
  return Json{{"candles", dataset.candles.size()},
              {"fileName", file.file_name},
              {"intervalSeconds", dataset.manifest.spec.interval_seconds},
              {"logic", kSignalsLogic},
              {"note", kSignalsNote},
              {"rows", file.rows},
              {"rules", signals_report_rules(file.rules)},
              {"sha256", file.sha256},
              {"symbol", dataset.manifest.spec.symbol}};
}

}  // namespace

CompiledBacktest combine_signal_rules(std::span<const SignalRule> rules, std::optional<std::size_t> left_out) {
  std::vector<const SignalRule*> entries;
  std::vector<const SignalRule*> exits;
  for (std::size_t k = 0; k < rules.size(); ++k) {
    // An empty left_out equals no index, so nothing is skipped then.
    if (k == left_out) continue;
    (rules[k].side == SignalSide::entry ? entries : exits).push_back(&rules[k]);
  }
  // The first rule sets the length for all, so every rule must hold the same number of values; a
  // shorter one would be read past its end.
  const std::size_t candles = rules.empty() ? 0 : rules.front().values.size();
  CompiledBacktest compiled;
  compiled.entry_node_id = kSignalsEntryId;
  compiled.entry_source_id = kSignalsEntryId;
  compiled.entry = combined_condition(entries, candles, all_of_states);
  // Without exit rules the exit stays unset. That differs from an exit that is unknown throughout,
  // whose warmup is the full candle count.
  if (!exits.empty()) {
    compiled.exit_node_id = kSignalsExitId;
    compiled.exit_source_id = kSignalsExitId;
    compiled.exit = combined_condition(exits, candles, any_of_states);
  }
  compiled.world_data = nullptr;
  return compiled;
}

Result<BacktestReport> signals_backtest_run(std::string_view bytes, std::string_view file_name,
                                            const datasets::Dataset& dataset, const strategy::BacktestSettings& settings,
                                            const strategy::EventCalendar* calendar) {
  VELMAR_TRY(const SignalsFile file, parse_signals_file(bytes, file_name, dataset));
  const CompiledBacktest compiled = combine_signal_rules(file.rules);
  const std::size_t first = first_tradable_bar(compiled, dataset.candles.size());
  return signals_backtest_report(file, dataset, settings, compiled, first, calendar);
}

Result<BacktestReport> signals_backtest_report(const SignalsFile& file, const datasets::Dataset& dataset,
                                               const strategy::BacktestSettings& settings, const CompiledBacktest& compiled,
                                               std::size_t first_tradable_bar, const strategy::EventCalendar* calendar) {
  VELMAR_TRY(BacktestReport report,
             backtest_report(strategy::GraphDocument{}, dataset, settings, compiled, first_tradable_bar, calendar));
  for (const char* key : {"graphSnapshot", "definitions", "sourceBindings", "entryNode", "exitNode"}) report.erase(key);
  report["executionMode"] = kSignalsExecutionMode;
  report["signalsFile"] = signals_file_info(file, dataset);
  return report;
}

Json signals_report_rules(std::span<const SignalRule> rules) {
  Json out = Json::array();
  for (const SignalRule& rule : rules) {
    out.push_back(Json{{"column", signal_rule_column(rule)}, {"name", rule.name}, {"side", signal_side_text(rule.side)}});
  }
  return out;
}

}  // namespace velmar::runs

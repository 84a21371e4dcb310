#pragma once
// A strategy graph compiled for one dataset: the Long entry's risk rules, the per-bar entry and
// exit conditions and the stop and target levels, taken from the graph's evaluation once.
//   VELMAR_TRY(CompiledBacktest compiled, compile_backtest(graph, dataset, world));
//   const std::size_t first = first_tradable_bar(compiled, dataset.candles.size());
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "composition/registry.hpp"
#include "datasets/dataset.hpp"
#include "strategy/graph_document.hpp"
#include "strategy/graph_step.hpp"
#include "strategy/strategy_inputs.hpp"
#include "strategy/world_inputs.hpp"
#include "simulation/risk_settings.hpp"
#include "support/coded_error.hpp"
#include "support/json.hpp"

namespace velmar::runs {

struct CompiledBacktest {
  simulation::RiskSettings risk;
  std::string entry_node_id;
  // The node connected to the Long entry's signal input.
  std::string entry_source_id;
  strategy::CompiledCondition entry;
  std::optional<std::string> exit_node_id;
  std::optional<std::string> exit_source_id;
  std::optional<strategy::CompiledCondition> exit;
  std::optional<strategy::CompiledLevels> stop_levels;
  std::optional<strategy::CompiledLevels> target_levels;
  // The open time of every candle, Unix milliseconds.
  std::vector<std::int64_t> open_times;
  // Every node upstream of the connected sources, once each, by ascending id.
  std::vector<strategy::GraphStep> nodes;
  // The Price Series and Candles nodes bound to the dataset, ascending.
  std::vector<std::string> source_bindings;
  // The report's World data section, as the evaluation built it.
  support::Json world_data;
};

// Every per-bar list holds one entry per dataset candle.
[[nodiscard]] support::Result<CompiledBacktest> compile_backtest(const strategy::GraphDocument& graph,
                                                                 const datasets::Dataset& dataset,
                                                                 const strategy::WorldInputs* world);
// The same with the Registry of the whole run, for runs that compile several graphs.
[[nodiscard]] support::Result<CompiledBacktest> compile_backtest(const composition::Registry& registry,
                                                                 const strategy::GraphDocument& graph,
                                                                 const datasets::Dataset& dataset,
                                                                 const strategy::WorldInputs* world);

// The largest warmup of the entry, exit, stop and target inputs, at most `candles`.
[[nodiscard]] std::size_t first_tradable_bar(const CompiledBacktest& compiled, std::size_t candles);

}  // namespace velmar::runs

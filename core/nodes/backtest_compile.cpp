/*
 * Turns a strategy graph and a dataset into the inputs of a backtest run. Control goes from
 * finding the entry and exit nodes, through their risk rules, to gathering upstream steps, binding
 * dataset sources, evaluating the graph and checking the series that reach the strategy nodes.
 * Checks on the graph's shape come before any evaluation, and a failure ends the compilation with
 * its error. The two compile_backtest overloads differ in where the registry comes from.
 */
#include "nodes/backtest_compile.hpp"

#include <algorithm>
#include <map>

#include "composition/official_definitions.hpp"
#include "datasets/run_series.hpp"
#include "nodes/risk_compilation.hpp"
#include "nodes/run_graph.hpp"
#include "nodes/source_binding.hpp"
#include "nodes/strategy_nodes.hpp"

namespace velmar::nodes {

using support::fail;
using support::Result;

namespace {

// The strategy nodes of a graph and the nodes connected to them.
struct StrategyNodes {
  // Both node pointers are borrowed from the graph, which must outlive this struct; a null `exit`
  // means the graph has no Long exit, which is allowed.
  const GraphNode* entry = nullptr;
  StrategyNodeInputs entry_inputs;
  const GraphNode* exit = nullptr;
  // Set whenever `exit` is set; compile_strategy relies on that when it dereferences it.
  std::optional<std::string> exit_source;
};

Result<StrategyNodes> find_strategy_nodes(const GraphDocument& graph) {
  StrategyNodes out;
  VELMAR_TRY(out.entry, find_strategy_node(graph.nodes, kLongEntryKind, "Long entry"));
  if (out.entry == nullptr)
    return fail("backtest_graph", "Add a Long entry node and connect a condition to run a backtest.");
  VELMAR_TRY(out.exit, find_strategy_node(graph.nodes, kLongExitKind, "Long exit"));
  VELMAR_TRY(out.entry_inputs, check_strategy_node_inputs(graph.edges, *out.entry, "Long entry"));
  if (out.exit != nullptr) {
    VELMAR_TRY(const StrategyNodeInputs exit_inputs, check_strategy_node_inputs(graph.edges, *out.exit, "Long exit"));
    out.exit_source = exit_inputs.signal;
  }
  return out;
}

// The upstream steps of every connected source, merged by node id in ascending order.
Result<std::vector<GraphStep>> collect_strategy_steps(const composition::Registry& registry,
                                                      const GraphDocument& graph, const StrategyNodes& strategy) {
  // The views point into `strategy`, which outlives this call. The entry signal is the one source
  // that is not optional.
  std::vector<std::string_view> sources{strategy.entry_inputs.signal};
  for (const auto* id : {&strategy.exit_source, &strategy.entry_inputs.stop, &strategy.entry_inputs.target})
    if (*id) sources.push_back(**id);
  std::map<std::string, GraphStep, std::less<>> merged;
  for (std::string_view source : sources) {
    VELMAR_TRY(std::vector<GraphStep> steps, collect_upstream_steps(registry, graph, source));
    // A step reached from two sources is kept once, since try_emplace ignores a later copy: an
    // indicator feeding both the signal and the stop appears once in the result.
    for (GraphStep& step : steps) merged.try_emplace(step.id, std::move(step));
  }
  std::vector<GraphStep> out;
  out.reserve(merged.size());
  for (auto& [id, step] : merged) out.push_back(std::move(step));
  return out;
}

bool reads_world_series(const std::vector<GraphStep>& steps) {
  return std::ranges::any_of(steps, [](const GraphStep& s) { return s.kind == kWorldSeriesKind; });
}

// The Long entry's params and connected levels as risk rules.
Result<simulation::RiskSettings> strategy_risk(const StrategyNodes& strategy) {
  // Only whether a stop or target is connected matters here; the level series are checked later,
  // against the evaluated graph.
  return compile_risk_settings(strategy.entry->id, graph_step_params(strategy.entry->params),
                               strategy.entry_inputs.stop.has_value(), strategy.entry_inputs.target.has_value());
}

// The evaluation and the per-bar inputs, once the strategy nodes and their risk rules are checked.
Result<CompiledBacktest> compile_strategy(const composition::Registry& registry, const GraphDocument& graph,
                                          const datasets::Dataset& dataset, const WorldInputs* world,
                                          const StrategyNodes& strategy, simulation::RiskSettings risk) {
  VELMAR_TRY(std::vector<GraphStep> nodes, collect_strategy_steps(registry, graph, strategy));

  const composition::Series close = datasets::dataset_close_series(dataset);
  VELMAR_TRY(SourceBindings bindings, bind_dataset_sources(nodes, dataset, close));
  std::vector<std::string> source_bindings;
  // The ids are copied now because the bindings are moved into evaluate_run_graph below.
  for (const auto& [id, value] : bindings) source_bindings.push_back(id);
  // A graph that rests on world data alone may have no dataset bindings and is still accepted.
  if (source_bindings.empty() && !reads_world_series(nodes))
    return fail("source_binding",
                "The conditions must start from a Price Series, Candles or World data series node, which is bound to "
                "the run's data.");
  VELMAR_TRY(RunGraphValues run, evaluate_run_graph(registry, nodes, std::move(bindings), close, world));

  const StrategyNodeInputs& in = strategy.entry_inputs;
  // The initialisers are positional and must follow the member order of CompiledBacktest; the
  // empty ones are placeholders for the checks below. `nodes` can be moved because evaluation is
  // over, and run.values stays usable since only world_data is taken from `run`.
  CompiledBacktest out{std::move(risk), strategy.entry->id, in.signal, {}, std::nullopt, strategy.exit_source,
                       std::nullopt, std::nullopt, std::nullopt, {}, std::move(nodes), std::move(source_bindings),
                       std::move(run.world_data)};
  VELMAR_TRY(out.entry, check_strategy_condition_input(run.values, close.alignment, in.signal));
  if (strategy.exit != nullptr) {
    out.exit_node_id = strategy.exit->id;
    // An exit wired to the entry's source takes a copy of the condition already checked instead of
    // checking it again.
    if (*strategy.exit_source == in.signal) {
      out.exit = out.entry;
    } else {
      VELMAR_TRY(out.exit, check_strategy_condition_input(run.values, close.alignment, *strategy.exit_source));
    }
  }
  if (in.stop) {
    VELMAR_TRY(out.stop_levels, check_strategy_level_input(run.values, close, *in.stop));
  }
  if (in.target) {
    VELMAR_TRY(out.target_levels, check_strategy_level_input(run.values, close, *in.target));
  }
  const auto times = close.alignment.timestamps();
  out.open_times.assign(times.begin(), times.end());
  return out;
}

}  // namespace

// Graph and risk errors are reported before the registry is built, so a graph without a Long entry
// does not pay for building it.
Result<CompiledBacktest> compile_backtest(const GraphDocument& graph, const datasets::Dataset& dataset,
                                          const WorldInputs* world) {
  VELMAR_TRY(const StrategyNodes strategy, find_strategy_nodes(graph));
  VELMAR_TRY(simulation::RiskSettings risk, strategy_risk(strategy));
  VELMAR_TRY(const composition::Registry registry, composition::build_registry());
  return compile_strategy(registry, graph, dataset, world, strategy, std::move(risk));
}

Result<CompiledBacktest> compile_backtest(const composition::Registry& registry, const GraphDocument& graph,
                                          const datasets::Dataset& dataset, const WorldInputs* world) {
  VELMAR_TRY(const StrategyNodes strategy, find_strategy_nodes(graph));
  VELMAR_TRY(simulation::RiskSettings risk, strategy_risk(strategy));
  return compile_strategy(registry, graph, dataset, world, strategy, std::move(risk));
}

// The slowest connected input decides. Warmups of 20 for the entry, 50 for the exit and 14 for the
// stop give bar 50; with just 40 candles the cap gives 40, one past the last index, so no bar is
// left.
std::size_t first_tradable_bar(const CompiledBacktest& compiled, std::size_t candles) {
  std::size_t bar = compiled.entry.warmup;
  if (compiled.exit) bar = std::max(bar, compiled.exit->warmup);
  if (compiled.stop_levels) bar = std::max(bar, compiled.stop_levels->warmup);
  if (compiled.target_levels) bar = std::max(bar, compiled.target_levels->warmup);
  return std::min(bar, candles);
}

}  // namespace velmar::nodes

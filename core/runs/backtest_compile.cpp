/*
 * Turns a strategy graph and a dataset into the per-bar conditions, levels and risk rules that a
 * simulation reads. The Long entry and Long exit nodes are found and their inputs checked first,
 * then the risk rules are compiled, and only then are the connected nodes collected, bound to the
 * dataset and evaluated. A failing step returns its error at once, so this order also decides
 * which error is reported when a graph has several. The two public overloads differ only in where
 * the Registry comes from.
 */
#include "runs/backtest_compile.hpp"

#include <algorithm>
#include <map>

#include "composition/official_definitions.hpp"
#include "datasets/run_series.hpp"
#include "strategy/risk_compilation.hpp"
#include "strategy/run_graph.hpp"
#include "strategy/source_binding.hpp"
#include "strategy/strategy_nodes.hpp"

namespace velmar::runs {

using support::fail;
using support::Result;

namespace {

// The strategy nodes of a graph and the nodes connected to them.
struct StrategyNodes {
  // The node pointers point into the graph's own node list, so the graph must outlive this struct
  // and its nodes must not be moved meanwhile.
  const strategy::GraphNode* entry = nullptr;
  strategy::StrategyNodeInputs entry_inputs;
  const strategy::GraphNode* exit = nullptr;
  std::optional<std::string> exit_source;
};

// A missing Long entry is reported before anything about the exit, and duplicate exits before bad
// connections on either node. A missing Long exit is no error and leaves exit null and exit_source
// empty.
Result<StrategyNodes> find_strategy_nodes(const strategy::GraphDocument& graph) {
  StrategyNodes out;
  VELMAR_TRY(out.entry, strategy::find_strategy_node(graph.nodes, strategy::kLongEntryKind, "Long entry"));
  if (out.entry == nullptr)
    return fail("backtest_graph", "Add a Long entry node and connect a condition to run a backtest.");
  VELMAR_TRY(out.exit, strategy::find_strategy_node(graph.nodes, strategy::kLongExitKind, "Long exit"));
  VELMAR_TRY(out.entry_inputs, strategy::check_strategy_node_inputs(graph.edges, *out.entry, "Long entry"));
  if (out.exit != nullptr) {
    VELMAR_TRY(const strategy::StrategyNodeInputs exit_inputs, strategy::check_strategy_node_inputs(graph.edges, *out.exit, "Long exit"));
    // Only the signal of a Long exit is kept.
    out.exit_source = exit_inputs.signal;
  }
  return out;
}

// The nodes connected to the entry's signal, the exit's signal and the stop and target levels, in this order.
std::vector<std::string_view> read_sources(const StrategyNodes& strategy) {
  // The views point into the strings of `strategy`, which must outlive the list. One id can occur
  // twice, for example when the entry and the exit read the same condition.
  std::vector<std::string_view> sources{strategy.entry_inputs.signal};
  for (const auto* id : {&strategy.exit_source, &strategy.entry_inputs.stop, &strategy.entry_inputs.target})
    if (*id) sources.push_back(**id);
  return sources;
}

// The upstream steps of every connected source, merged by node id in ascending order.
Result<std::vector<strategy::GraphStep>> collect_strategy_steps(const composition::Registry& registry,
                                                      const strategy::GraphDocument& graph, const StrategyNodes& strategy) {
  std::map<std::string, strategy::GraphStep, std::less<>> merged;
  for (std::string_view source : read_sources(strategy)) {
    VELMAR_TRY(std::vector<strategy::GraphStep> steps, strategy::collect_upstream_steps(registry, graph, source));
    // try_emplace moves the step only if its id is new, so a node shared by two sources, such as
    // one price node behind both entry and exit, is kept once.
    for (strategy::GraphStep& step : steps) merged.try_emplace(step.id, std::move(step));
  }
  std::vector<strategy::GraphStep> out;
  out.reserve(merged.size());
  // Ascending id is not dependency order: "above" comes before the "price" it is computed from.
  for (auto& [id, step] : merged) out.push_back(std::move(step));
  return out;
}

bool reads_world_series(const std::vector<strategy::GraphStep>& steps) {
  return std::ranges::any_of(steps, [](const strategy::GraphStep& s) { return s.kind == strategy::kWorldSeriesKind; });
}

// The Long entry's params and connected levels as risk rules.
Result<simulation::RiskSettings> strategy_risk(const StrategyNodes& strategy) {
  // Only whether a stop or target is connected matters here, as the rules can then refuse a clash
  // such as a stop percentage beside a stop level. The levels themselves are not yet known.
  return strategy::compile_risk_settings(strategy.entry->id, strategy::graph_step_params(strategy.entry->params),
                               strategy.entry_inputs.stop.has_value(), strategy.entry_inputs.target.has_value());
}

// The evaluation and the per-bar inputs, once the strategy nodes and their risk rules are checked.
Result<CompiledBacktest> compile_strategy(const composition::Registry& registry, const strategy::GraphDocument& graph,
                                          const datasets::Dataset& dataset, const strategy::WorldInputs* world,
                                          const StrategyNodes& strategy, simulation::RiskSettings risk) {
  // A node that no connected source depends on is left out here, so it is neither bound nor
  // evaluated.
  VELMAR_TRY(std::vector<strategy::GraphStep> nodes, collect_strategy_steps(registry, graph, strategy));

  const composition::Series close = datasets::dataset_close_series(dataset);
  VELMAR_TRY(strategy::SourceBindings bindings, strategy::bind_dataset_sources(nodes, dataset, close));
  std::vector<std::string> source_bindings;
  // The ids are copied now because the bindings are moved into the evaluation below.
  for (const auto& [id, value] : bindings) source_bindings.push_back(id);
  // A graph without price nodes is still accepted when it reads World data, since that supplies
  // its input.
  if (source_bindings.empty() && !reads_world_series(nodes))
    return fail("source_binding",
                "The conditions must start from a Price Series, Candles or World data series node, which is bound to "
                "the run's data.");
  const std::vector<std::string_view> sources = read_sources(strategy);
  VELMAR_TRY(strategy::RunGraphValues run,
             strategy::evaluate_run_graph(registry, nodes, std::move(bindings), close, world,
                                          composition::InstanceIds(sources.begin(), sources.end())));

  const strategy::StrategyNodeInputs& in = strategy.entry_inputs;
  // The values are given by position and must follow the field order of CompiledBacktest. The
  // nodes are moved only here, after the evaluation has read them.
  CompiledBacktest out{std::move(risk), strategy.entry->id, in.signal, {}, std::nullopt, strategy.exit_source,
                       std::nullopt, std::nullopt, std::nullopt, {}, std::move(nodes), std::move(source_bindings),
                       std::move(run.world_data)};
  VELMAR_TRY(out.entry, strategy::check_strategy_condition_input(run.values, close.alignment, in.signal));
  if (strategy.exit != nullptr) {
    out.exit_node_id = strategy.exit->id;
    // With one source for both, the entry's checked condition is copied instead of being checked a
    // second time.
    if (*strategy.exit_source == in.signal) {
      out.exit = out.entry;
    } else {
      VELMAR_TRY(out.exit, strategy::check_strategy_condition_input(run.values, close.alignment, *strategy.exit_source));
    }
  }
  if (in.stop) {
    // Levels are checked against the close series itself, whereas conditions need only its
    // alignment.
    VELMAR_TRY(out.stop_levels, strategy::check_strategy_level_input(run.values, close, *in.stop));
  }
  if (in.target) {
    VELMAR_TRY(out.target_levels, strategy::check_strategy_level_input(run.values, close, *in.target));
  }
  const auto times = close.alignment.timestamps();
  // `close` is local to this function, so the times are copied into the result.
  out.open_times.assign(times.begin(), times.end());
  return out;
}

}  // namespace

// Graph and risk errors are returned before the official Registry is asked for.
Result<CompiledBacktest> compile_backtest(const strategy::GraphDocument& graph, const datasets::Dataset& dataset,
                                          const strategy::WorldInputs* world) {
  VELMAR_TRY(const StrategyNodes strategy, find_strategy_nodes(graph));
  VELMAR_TRY(simulation::RiskSettings risk, strategy_risk(strategy));
  VELMAR_TRY(const composition::Registry* registry, composition::official_registry());
  return compile_strategy(*registry, graph, dataset, world, strategy, std::move(risk));
}

Result<CompiledBacktest> compile_backtest(const composition::Registry& registry, const strategy::GraphDocument& graph,
                                          const datasets::Dataset& dataset, const strategy::WorldInputs* world) {
  // The steps are those of the other overload, so a graph gives the same refusals in the same
  // order up to the evaluation.
  VELMAR_TRY(const StrategyNodes strategy, find_strategy_nodes(graph));
  VELMAR_TRY(simulation::RiskSettings risk, strategy_risk(strategy));
  return compile_strategy(registry, graph, dataset, world, strategy, std::move(risk));
}

// An exit, stop or target that is absent does not count. With warmups of 20 for the entry and 50
// for the stop, 100 candles give 50, while 40 candles give 40, which leaves no bar to trade on.
std::size_t first_tradable_bar(const CompiledBacktest& compiled, std::size_t candles) {
  std::size_t bar = compiled.entry.warmup;
  if (compiled.exit) bar = std::max(bar, compiled.exit->warmup);
  if (compiled.stop_levels) bar = std::max(bar, compiled.stop_levels->warmup);
  if (compiled.target_levels) bar = std::max(bar, compiled.target_levels->warmup);
  return std::min(bar, candles);
}

}  // namespace velmar::runs

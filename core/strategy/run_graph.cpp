/*
 * Evaluates a run's graph in stages, each of which ends the run on its first error: place World
 * series, bind them, check that price sources have data, resolve the graph into a plan, and
 * evaluate it for the kept nodes. The overload that takes a dataset only derives the close series
 * and hands over to the other.
 */
#include "strategy/run_graph.hpp"

#include "datasets/run_series.hpp"
#include "strategy/world_placement.hpp"

namespace velmar::strategy {

using support::CodedError;
using support::fail;
using support::Result;

namespace {

Result<void> check_price_sources_bound(const std::vector<GraphStep>& steps, const SourceBindings& bindings) {
  for (const GraphStep& step : steps)
    if ((step.kind == kPriceSeriesKind || step.kind == kCandlesKind) && !bindings.contains(step.id))
      return fail(CodedError::make("source_binding", "A run binds every Price Series and Candles node to its data.")
                      .in_context(step.id));
  return {};
}

}  // namespace

Result<RunGraphValues> evaluate_run_graph(const composition::Registry& registry, const std::vector<GraphStep>& steps,
                                          SourceBindings bindings, const datasets::Dataset& dataset,
                                          const WorldInputs* world, const composition::InstanceIds& kept) {
  return evaluate_run_graph(registry, steps, std::move(bindings), datasets::dataset_close_series(dataset), world, kept);
}

Result<RunGraphValues> evaluate_run_graph(const composition::Registry& registry, const std::vector<GraphStep>& steps,
                                          SourceBindings bindings, const composition::Series& close,
                                          const WorldInputs* world, const composition::InstanceIds& kept) {
  // Widened before multiplying, as a 32-bit product would wrap for long intervals.
  const std::int64_t interval_ms = std::int64_t{close.alignment.market().interval_seconds} * 1000;
  VELMAR_TRY(WorldPlacement placement, place_world_series(steps, world, close.alignment.timestamps(), interval_ms));
  if (!placement.world_data.is_null()) {
    VELMAR_TRY(SourceBindings world_bound, bind_world_series_nodes(steps, placement, close));
    // A World series binding replaces one the caller passed under the same node id.
    for (auto& [id, value] : world_bound) bindings.insert_or_assign(id, std::move(value));
  }
  // Comes before the graph is resolved, so an unbound price source is reported with this error
  // first.
  VELMAR_CHECK(check_price_sources_bound(steps, bindings));
  VELMAR_TRY(composition::ExecutionPlan plan, composition::resolve_graph(registry, steps, true, bindings));
  VELMAR_TRY(composition::ValueMap values,
             composition::evaluate_plan(std::move(plan).with_world_series(std::move(placement.series)), kept));
  return RunGraphValues{std::move(values), std::move(placement.world_data)};
}

}  // namespace velmar::strategy

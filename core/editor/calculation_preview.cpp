/*
 * Calculates one node of a strategy graph on sample data and turns the resulting series into JSON.
 * The graph is first cut down to the steps the node depends on, which are then resolved into a
 * plan and evaluated with that node as the one requested output. Errors of both stages pass
 * through for_canvas, so a timeframe problem is worded for the editor. Each stage stops the
 * preview at its first error.
 */
#include "editor/calculation_preview.hpp"

#include <utility>

#include "composition/official_definitions.hpp"
#include "composition/plan_evaluation.hpp"
#include "strategy/source_binding.hpp"

namespace velmar::editor {
namespace {

using support::CodedError;
using support::fail;
using support::Result;

// The graph language's own text of this code speaks of runs; the canvas says where to look instead.
CodedError for_canvas(CodedError error) {
  // Just the wording changes: the code stays the same, so callers that test it see no difference.
  if (error.code != "timeframe_finer") return error;
  return CodedError::make("timeframe_finer",
                          "Canvas previews use daily sample data. Run this strategy in Engine on finer data to see "
                          "this node.");
}

// The value of `node_id` alone; every other value goes after its last reader.
Result<composition::ValueMap> evaluate_on_sample(const composition::Registry& registry,
                                                 const std::vector<strategy::GraphStep>& steps, std::string_view node_id) {
  // The plan is moved into the evaluation below, so it cannot be used again after that.
  auto plan = composition::resolve_graph_unbound(registry, steps, true);
  if (!plan) return fail(for_canvas(std::move(plan).error()));
  auto values = composition::evaluate_plan(std::move(*plan), {std::string(node_id)});
  if (!values) return fail(for_canvas(std::move(values).error()));
  return values;
}

}  // namespace

Result<composition::Series> calculate_node_preview(const strategy::GraphDocument& graph, std::string_view node_id) {
  VELMAR_TRY(const composition::Registry* registry, composition::official_registry());
  // Steps that do not lead to this node are left out, so they are not part of the plan that is
  // resolved.
  VELMAR_TRY(const std::vector<strategy::GraphStep> steps, strategy::collect_upstream_steps(*registry, graph, node_id));
  VELMAR_TRY(composition::ValueMap values, evaluate_on_sample(*registry, steps, node_id));
  auto found = values.find(node_id);
  // The evaluation can succeed without a value under this id, which is reported with the id as the
  // message.
  if (found == values.end()) return fail("missing_output", node_id);
  return std::move(found->second).into_series();
}

support::Json series_to_value(const composition::Series& series) {
  support::Json timestamps = support::Json::array();
  for (std::int64_t time : series.alignment.timestamps()) timestamps.push_back(time);
  support::Json values = support::Json::array();
  for (std::size_t i = 0; i < series.values.size(); ++i) {
    const std::optional<double> value = series.values.at(i);
    // An unknown value becomes null instead of being dropped, so values[i] still belongs to
    // timestamps[i].
    values.push_back(value ? support::Json(*value) : support::Json(nullptr));
  }
  return {{"unit", series.unit.to_value()},
          {"alignment", {{"market", series.alignment.market().to_value()}, {"timestamps", std::move(timestamps)}}},
          {"values", std::move(values)},
          {"warmup", series.warmup}};
}

}  // namespace velmar::editor

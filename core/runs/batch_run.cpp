/*
 * Computes the series of the official nodes in a graph over one dataset and assembles them into a
 * JSON report. The output nodes are chosen first and their number is checked against the cell
 * limit before any calculation. Their upstream steps are then merged into one list, bound to the
 * dataset and evaluated in a single pass, so shared steps are not repeated per output. Each stage
 * returns its error at once, and no partial report is produced. Values are moved out of the
 * evaluation result while the report is built.
 */
#include "runs/batch_run.hpp"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "composition/official_definitions.hpp"
#include "datasets/run_series.hpp"
#include "runs/dataset_value.hpp"
#include "runs/observations_value.hpp"
#include "strategy/run_graph.hpp"
#include "strategy/source_binding.hpp"
#include "strategy/strategy_nodes.hpp"
#include "runs/used_definitions.hpp"
#include "strategy/world_placement.hpp"

namespace velmar::runs {

using support::CodedError;
using support::fail;
using support::Json;
using support::Result;

namespace {

// Both pointers are borrowed, from the graph's node list and from the registry, so neither may be
// changed or destroyed while the list is in use. ignored_nodes also relies on the node's address.
struct OutputNode {
  const strategy::GraphNode* node;
  const composition::Definition* definition;
};

// The official nodes the registry knows whose output is a series, in document order. Nodes whose
// output is windows cannot be reported as a series; they are left to "ignoredNodes".
std::vector<OutputNode> output_nodes(const composition::Registry& registry, const strategy::GraphDocument& graph) {
  std::vector<OutputNode> out;
  for (const strategy::GraphNode& node : graph.nodes) {
    if (!node.kind.starts_with("official.")) continue;
    const auto definition = registry.get(node.kind);
    // An official kind the registry does not know is skipped without an error and ends up in
    // "ignoredNodes". The loop must bind nodes by reference, or the stored address would dangle.
    if (definition && (*definition)->output.shape == composition::Shape::series) out.push_back({&node, *definition});
  }
  return out;
}

Result<void> check_cell_count(std::size_t outputs, std::size_t candles) {
  if (outputs == 0) {
    return fail("run_empty", "Add and connect official calculation nodes before running a CSV dataset.");
  }
  // Dividing avoids an overflow in outputs x candles, and the zero test avoids dividing by zero.
  // With 100,000 candles the quotient is 10, so 10 outputs pass and 11 are refused.
  if (candles != 0 && outputs > kMaxBatchCells / candles) {
    return fail("run_size",
                "This run exceeds 1,000,000 output cells. Use fewer nodes or a smaller dataset. No data was truncated.");
  }
  return {};
}

// The steps upstream of every output, each once, in ascending id order.
Result<std::vector<strategy::GraphStep>> merged_output_steps(const composition::Registry& registry, const strategy::GraphDocument& graph,
                                                   const std::vector<OutputNode>& outputs) {
  // The map provides both promises of this function: one entry per id, and ascending order when it
  // is read out.
  std::map<std::string, strategy::GraphStep, std::less<>> merged;
  for (const OutputNode& output : outputs) {
    VELMAR_TRY(std::vector<strategy::GraphStep> steps, strategy::collect_upstream_steps(registry, graph, output.node->id));
    // When an id is already present, try_emplace keeps the first step and ignores this one. A
    // price node feeding two outputs is therefore collected repeatedly but kept once.
    for (strategy::GraphStep& step : steps) merged.try_emplace(step.id, std::move(step));
  }
  std::vector<strategy::GraphStep> out;
  out.reserve(merged.size());
  for (auto& [id, step] : merged) out.push_back(std::move(step));
  return out;
}

// A graph that reads only world data has no dataset bindings and is still accepted; it is refused
// only when both kinds of source are absent.
Result<void> check_some_source(const std::vector<strategy::GraphStep>& steps, const strategy::SourceBindings& bindings) {
  const bool reads_world =
      std::any_of(steps.begin(), steps.end(), [](const strategy::GraphStep& s) { return s.kind == strategy::kWorldSeriesKind; });
  if (bindings.empty() && !reads_world) {
    return fail("source_binding",
                "Connect at least one Price Series, Candles or World data series node. The run data is bound to every "
                "one of them for this run only.");
  }
  return {};
}

// Moves the node's value out of the map, so it may be called once per node id. An output without a
// value fails with the node id as the message.
Result<Json> output_element(const OutputNode& output, composition::ValueMap& values) {
  const auto found = values.find(output.node->id);
  if (found == values.end()) return fail("missing_output", output.node->id);
  VELMAR_TRY(composition::Series series, std::move(found->second).into_series());
  const auto& definition = *output.definition;
  return Json{{"kind", output.node->kind},
              {"label", definition.label},
              {"nodeId", output.node->id},
              {"presentation", definition.preview ? definition.preview->to_value() : Json(nullptr)},
              {"unit", series.unit.to_value()},
              {"values", observations_value(series.values)},
              {"warmup", series.warmup}};
}

// Long entry and exit nodes appear in neither list. Other nodes count as reported when their
// address matches an output, so this must receive the same graph object that output_nodes read.
Json ignored_nodes(const strategy::GraphDocument& graph, const std::vector<OutputNode>& outputs) {
  Json out = Json::array();
  for (const strategy::GraphNode& node : graph.nodes) {
    const bool reported = node.kind == strategy::kLongEntryKind || node.kind == strategy::kLongExitKind ||
                          std::any_of(outputs.begin(), outputs.end(),
                                      [&](const OutputNode& o) { return o.node == &node; });
    if (!reported) out.push_back(Json{{"id", node.id}, {"kind", node.kind}});
  }
  return out;
}

Json definitions_value(const std::vector<composition::Definition>& definitions) {
  Json out = Json::array();
  for (const composition::Definition& d : definitions) out.push_back(d.to_value());
  return out;
}

// Ids come out in the iteration order of the bindings.
Json binding_ids(const strategy::SourceBindings& bindings) {
  Json out = Json::array();
  for (const auto& [id, value] : bindings) out.push_back(id);
  return out;
}

}  // namespace

Result<Json> csv_batch_run(const strategy::GraphDocument& graph, const datasets::Dataset& dataset, const strategy::WorldInputs* world) {
  VELMAR_TRY(const composition::Registry* registry, composition::official_registry());
  return csv_batch_run(*registry, graph, dataset, world);
}

Result<Json> csv_batch_run(const composition::Registry& registry, const strategy::GraphDocument& graph,
                           const datasets::Dataset& dataset, const strategy::WorldInputs* world) {
  const std::vector<OutputNode> outputs = output_nodes(registry, graph);
  // Must come before the steps are collected, so that an empty or oversized run is refused before
  // the costly work.
  VELMAR_CHECK(check_cell_count(outputs.size(), dataset.candles.size()));
  VELMAR_TRY(const std::vector<strategy::GraphStep> steps, merged_output_steps(registry, graph, outputs));
  // Also supplies the report's timestamps and alignment, so it has to stay usable after the
  // evaluation.
  const composition::Series close = datasets::dataset_close_series(dataset);
  VELMAR_TRY(strategy::SourceBindings bindings, strategy::bind_dataset_sources(steps, dataset, close));
  VELMAR_CHECK(check_some_source(steps, bindings));
  // Taken now because the bindings are moved into the evaluation below.
  const Json source_bindings = binding_ids(bindings);
  // Names the nodes whose values are looked up afterwards; output_element fails for any that are
  // absent from the result.
  composition::InstanceIds read;
  for (const OutputNode& output : outputs) read.insert(output.node->id);
  VELMAR_TRY(strategy::RunGraphValues run,
             strategy::evaluate_run_graph(registry, steps, std::move(bindings), close, world, read));

  Json elements = Json::array();
  for (const OutputNode& output : outputs) {
    VELMAR_TRY(Json element, output_element(output, run.values));
    elements.push_back(std::move(element));
  }
  // Built from the steps, not the outputs: a candles node that is itself ignored still has its
  // definition listed when a reported node depends on it.
  VELMAR_TRY(const std::vector<composition::Definition> used, used_definitions(registry, steps));
  Json timestamps = Json::array();
  // One list serves all outputs, so the series do not carry times of their own.
  for (const std::int64_t t : close.alignment.timestamps()) timestamps.push_back(t);

  return Json{{"alignment", close.alignment.market().to_value()},
              {"dataset", dataset_manifest_value(dataset.manifest)},
              {"definitions", definitions_value(used)},
              {"executionMode", "batch_csv_close_v1"},
              {"formatVersion", 1},
              {"graphSnapshot", graph.to_value()},
              {"ignoredNodes", ignored_nodes(graph, outputs)},
              {"outputs", std::move(elements)},
              {"sourceBindings", source_bindings},
              {"timestamps", std::move(timestamps)},
              {"worldData", std::move(run.world_data)}};
}

}  // namespace velmar::runs

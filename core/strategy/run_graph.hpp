#pragma once
// The evaluation of a run's graph over its dataset: World series placed and bound, the steps
// checked strictly with the run's data bound to every source, and every node's value.
//   VELMAR_TRY(SourceBindings bound, bind_dataset_sources(steps, dataset));
//   VELMAR_TRY(RunGraphValues run, evaluate_run_graph(registry, steps, std::move(bound), dataset, world));
//   run.values.at("entry");   // NodeValue
#include <vector>

#include "composition/plan_evaluation.hpp"
#include "composition/registry.hpp"
#include "datasets/dataset.hpp"
#include "strategy/graph_step.hpp"
#include "strategy/source_binding.hpp"
#include "strategy/world_inputs.hpp"
#include "support/coded_error.hpp"
#include "support/json.hpp"

namespace velmar::strategy {

struct RunGraphValues {
  // Every evaluated node's value, by node id.
  composition::ValueMap values;
  // The report's World data section, null when the graph reads none.
  support::Json world_data;
};

// Errors surface in this order: World data placement, World series bindings, graph checks,
// evaluation. A Price Series or Candles step without a binding is refused, so that a run never
// evaluates the sample data of the editor's preview.
[[nodiscard]] support::Result<RunGraphValues> evaluate_run_graph(const composition::Registry& registry,
                                                                 const std::vector<GraphStep>& steps,
                                                                 SourceBindings bindings,
                                                                 const datasets::Dataset& dataset,
                                                                 const WorldInputs* world);
// The same with the dataset's close series already taken.
[[nodiscard]] support::Result<RunGraphValues> evaluate_run_graph(const composition::Registry& registry,
                                                                 const std::vector<GraphStep>& steps,
                                                                 SourceBindings bindings,
                                                                 const composition::Series& close,
                                                                 const WorldInputs* world);

}  // namespace velmar::strategy

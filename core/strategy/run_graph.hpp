#pragma once
// The evaluation of a run's graph over its dataset: World series placed and bound, the steps
// checked strictly with the run's data bound to every source, and the values of the nodes the
// caller reads; every other value goes once its last reader has run.
//   VELMAR_TRY(SourceBindings bound, bind_dataset_sources(steps, dataset));
//   VELMAR_TRY(RunGraphValues run, evaluate_run_graph(registry, steps, std::move(bound), dataset, world, {"entry"}));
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
  // The value of every kept node, by node id.
  composition::ValueMap values;
  // The report's World data section, null when the graph reads none.
  support::Json world_data;
};

// Errors surface in this order: World data placement, World series bindings, graph checks,
// evaluation. A Price Series or Candles step without a binding is refused, so that a run never
// evaluates the sample data of the editor's preview. `kept` names the nodes the caller reads.
[[nodiscard]] support::Result<RunGraphValues> evaluate_run_graph(const composition::Registry& registry,
                                                                 const std::vector<GraphStep>& steps,
                                                                 SourceBindings bindings,
                                                                 const datasets::Dataset& dataset,
                                                                 const WorldInputs* world,
                                                                 const composition::InstanceIds& kept);
// The same with the dataset's close series already taken.
[[nodiscard]] support::Result<RunGraphValues> evaluate_run_graph(const composition::Registry& registry,
                                                                 const std::vector<GraphStep>& steps,
                                                                 SourceBindings bindings,
                                                                 const composition::Series& close,
                                                                 const WorldInputs* world,
                                                                 const composition::InstanceIds& kept);

}  // namespace velmar::strategy

#pragma once
// A graph node as the graph language checks it, and the params it takes from a saved node.
//   GraphStep step{node.id, node.kind, {}, graph_step_params(node.params)};
#include "composition/definition.hpp"
#include "composition/graph_resolution.hpp"
#include "support/json.hpp"

namespace velmar::strategy {

using GraphStep = composition::NodeInstance;

// A saved node's params without the appearance key (the editor's look never reaches the graph language).
[[nodiscard]] composition::ParamValues graph_step_params(const support::Json& params);

}  // namespace velmar::strategy

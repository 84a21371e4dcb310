/*
 * Turns a saved node's params object into graph language values key by key; a value that is not an
 * object yields an empty set.
 */
#include "strategy/graph_step.hpp"

#include "strategy/graph_document.hpp"

namespace velmar::strategy {

composition::ParamValues graph_step_params(const support::Json& params) {
  composition::ParamValues out;
  if (!params.is_object()) return out;
  for (auto it = params.begin(); it != params.end(); ++it)
    if (it.key() != kAppearanceKey) out.emplace(it.key(), it.value());
  return out;
}

}  // namespace velmar::strategy

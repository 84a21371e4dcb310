#pragma once
// The node kinds a run used: those of its steps and, transitively, those inside composite bodies.
//   VELMAR_TRY(std::vector<composition::Definition> used, used_definitions(registry, compiled.nodes));
#include <vector>

#include "composition/definition.hpp"
#include "composition/registry.hpp"
#include "strategy/graph_step.hpp"
#include "support/coded_error.hpp"

namespace velmar::runs {

// Each used definition once, in ascending kind order; "unknown_definition" for a kind the registry lacks.
[[nodiscard]] support::Result<std::vector<composition::Definition>> used_definitions(
    const composition::Registry& registry, const std::vector<strategy::GraphStep>& steps);

}  // namespace velmar::runs

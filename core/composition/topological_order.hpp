#pragma once
// Deterministic dependency ordering: Kahn's algorithm taking the smallest ready id first.
//   topological_order({"b", "a", "c"}, {{"c", "a"}});   // b, c, a
//   VELMAR_TRY(auto steps, order_steps(composition.steps));
#include <string>
#include <utility>
#include <vector>

#include "composition/definition.hpp"
#include "composition/result.hpp"

namespace velmar::composition {

// (source, target): the target comes after the source.
using Edge = std::pair<std::string, std::string>;

// Fails with "duplicate_id", "missing_reference" (the first bad edge) or "cycle".
[[nodiscard]] Result<std::vector<std::string>> topological_order(std::vector<std::string> ids, std::vector<Edge> edges);

// The steps of a composite body in evaluation order, borrowed from `steps`.
[[nodiscard]] Result<std::vector<const Step*>> order_steps(const std::vector<Step>& steps);

}  // namespace velmar::composition

#pragma once
// The seventeen `math.*` kinds whose body is one indicator operation: means, lag, scale, element-wise
// arithmetic and ratios, returns, annualisation and trailing-window statistics.
//   std::vector<Definition> kinds = window_math_definitions();
//   kinds.front().kind;   // "math.exponential_mean@1"
#include <vector>

#include "composition/definition.hpp"

namespace velmar::composition {

// The seventeen kinds in their fixed order, built afresh on every call.
[[nodiscard]] std::vector<Definition> window_math_definitions();

}  // namespace velmar::composition

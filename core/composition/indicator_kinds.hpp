#pragma once
// The 50 indicator kinds in their fixed order: the seventeen math kinds, the moving averages, the
// momentum and oscillator kinds, the volatility and statistics kinds, then shift, rising and falling.
//   std::vector<Definition> kinds = indicator_definitions();   // 50, "math.exponential_mean@1" first
#include <vector>

#include "composition/definition.hpp"

namespace velmar::composition {

[[nodiscard]] std::vector<Definition> indicator_definitions();

}  // namespace velmar::composition

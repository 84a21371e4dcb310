#pragma once
// The eleven compositions of the group "Volatility and statistics": standard deviation, the four
// Bollinger kinds, z-score, highest and lowest, linear regression and its slope, historical volatility.
//   std::vector<Definition> kinds = volatility_definitions();   // stdev first
#include <vector>

#include "composition/definition.hpp"

namespace velmar::composition {

[[nodiscard]] std::vector<Definition> volatility_definitions();

// `period` (20, at least 2, at most 1,000) then `deviations` (2, 0.1 to 10 by 0.1).
[[nodiscard]] std::vector<ParamSpec> bollinger_params();
// `window`, `mean` and `deviation`; with bands also `width`, `upper` and `lower`.
[[nodiscard]] std::vector<Step> bollinger_steps(bool with_bands);

}  // namespace velmar::composition

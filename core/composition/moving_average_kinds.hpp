#pragma once
// The eight moving averages of the group "Moving averages", and the three kinds that close the
// indicator list: shift, rising and falling.
//   std::vector<Definition> averages = moving_average_definitions();   // ema first, kama last
//   std::vector<Definition> closing = closing_indicator_definitions(); // shift, rising, falling
#include <vector>

#include "composition/definition.hpp"

namespace velmar::composition {

[[nodiscard]] std::vector<Definition> moving_average_definitions();
[[nodiscard]] std::vector<Definition> closing_indicator_definitions();

}  // namespace velmar::composition

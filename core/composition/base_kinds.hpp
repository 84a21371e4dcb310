#pragma once
// The base node kinds every other table builds on: trailing windows, their first, last and
// mean, subtraction, the price source and price difference, SMA, gains and losses, Wilder
// smoothing and RSI; and the two timeframe kinds.
//   std::vector<Definition> base = base_definitions();   // math.window@1 ... official.rsi@1
#include <vector>

#include "composition/definition.hpp"

namespace velmar::composition {

// The thirteen base kinds, from `math.window@1` to `official.rsi@1`.
[[nodiscard]] std::vector<Definition> base_definitions();
// `official.to_timeframe@1` and `official.back_to_run_timeframe@1`.
[[nodiscard]] std::vector<Definition> timeframe_definitions();

}  // namespace velmar::composition

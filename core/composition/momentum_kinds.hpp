#pragma once
// The eleven compositions of the group "Momentum and oscillators": MACD line, signal and histogram,
// PPO, TRIX, momentum, rate of change, CMO, TSI, Coppock and stochastic RSI.
//   std::vector<Definition> kinds = momentum_definitions();   // macd first, stoch_rsi last
#include <vector>

#include "composition/definition.hpp"

namespace velmar::composition {

[[nodiscard]] std::vector<Definition> momentum_definitions();

// `fast` 12 and `slow` 26, the periods of the MACD kinds and the PPO.
[[nodiscard]] std::vector<ParamSpec> macd_params();
// The `fast` and `slow` EMA steps and their difference, `macd`.
[[nodiscard]] std::vector<Step> macd_steps();

}  // namespace velmar::composition

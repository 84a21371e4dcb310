#pragma once
// Readers of the two most common resolved parameters.
//   VELMAR_TRY(std::uint32_t period, period_param(resolved));
//   VELMAR_TRY(std::uint32_t seconds, timeframe_param(resolved));
#include <cstdint>

#include "composition/definition.hpp"
#include "composition/result.hpp"

namespace velmar::composition {

// `period` as a whole number 1 to 100,000.
[[nodiscard]] Result<std::uint32_t> period_param(const ParamValues& params);
// `timeframe` as one of the seven named timeframes, in seconds.
[[nodiscard]] Result<std::uint32_t> timeframe_param(const ParamValues& params);

}  // namespace velmar::composition

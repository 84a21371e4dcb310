#pragma once
// JSON numbers of the run records: a float that is not finite, or an absent one, is null.
//   float_value(2.5);             // 2.5
//   float_value(std::nullopt);    // null
#include <optional>

#include "support/json.hpp"

namespace velmar::simulation {

// A JSON float, or null when `v` is not finite.
[[nodiscard]] support::Json float_value(double v);
// A JSON float, or null when absent or not finite.
[[nodiscard]] support::Json float_value(std::optional<double> v);

}  // namespace velmar::simulation

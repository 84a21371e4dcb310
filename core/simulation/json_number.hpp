#pragma once
// JSON numbers of the run records: a float that is not finite, or an absent one, is null.
//   float_value(2.5);             // 2.5
//   float_value(std::nullopt);    // null
//   append_float_value(out, NAN); // appends null
#include <optional>
#include <string>

#include "support/json.hpp"

namespace velmar::simulation {

// A JSON float, or null when `v` is not finite.
[[nodiscard]] support::Json float_value(double v);
// A JSON float, or null when absent or not finite.
[[nodiscard]] support::Json float_value(std::optional<double> v);

// The bytes json_to_vec writes for float_value(v).
void append_float_value(std::string& out, double v);
void append_float_value(std::string& out, std::optional<double> v);

}  // namespace velmar::simulation

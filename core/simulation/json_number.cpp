#include "simulation/json_number.hpp"

#include <cmath>

namespace velmar::simulation {

support::Json float_value(double v) { return std::isfinite(v) ? support::Json(v) : support::Json(nullptr); }

support::Json float_value(std::optional<double> v) { return v ? float_value(*v) : support::Json(nullptr); }

}  // namespace velmar::simulation

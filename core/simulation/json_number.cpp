/*
 * Writes doubles as JSON, either as a value or appended to a string. JSON has no NaN or infinity,
 * so these become null; the optional overloads forward to the plain ones and share that rule.
 */
#include "simulation/json_number.hpp"

#include <cmath>

namespace velmar::simulation {

support::Json float_value(double v) { return std::isfinite(v) ? support::Json(v) : support::Json(nullptr); }

support::Json float_value(std::optional<double> v) { return v ? float_value(*v) : support::Json(nullptr); }

void append_float_value(std::string& out, double v) {
  if (std::isfinite(v)) {
    support::append_json_float(out, v);
  } else {
    out.append("null");
  }
}

void append_float_value(std::string& out, std::optional<double> v) {
  if (v) {
    append_float_value(out, *v);
  } else {
    out.append("null");
  }
}

}  // namespace velmar::simulation

/*
 * Reads a period or a timeframe from resolved parameters and answers a missing, mistyped or
 * unsupported one with a "parameter" error.
 */
#include "composition/param_readers.hpp"

#include <cmath>

#include "composition/timeframe.hpp"

namespace velmar::composition {

Result<std::uint32_t> period_param(const ParamValues& params) {
  auto found = params.find("period");
  if (found == params.end() || !found->second.is_number()) {
    return fail("parameter", "A positive integral period is required.");
  }
  // Read as a double so that 14.0 is accepted and 14.5 refused. The range is tested before the
  // cast, which is undefined for values that do not fit.
  double v = found->second.get<double>();
  if (!std::isfinite(v) || std::trunc(v) != v || v < 1 || v > 100'000) {
    return fail("parameter", "Period must be an integer between 1 and 100,000.");
  }
  return static_cast<std::uint32_t>(v);
}

Result<std::uint32_t> timeframe_param(const ParamValues& params) {
  auto found = params.find("timeframe");
  if (found != params.end() && found->second.is_string()) {
    if (auto seconds = parse_timeframe(found->second.get_ref<const std::string&>())) return *seconds;
  }
  return fail("parameter", "A supported timeframe is required.");
}

}  // namespace velmar::composition

#pragma once
// Checks the parameter values given to one instance against its kind's declarations and
// fills in the defaults; numbers are held as floating point.
//   VELMAR_TRY(ParamValues p, resolve_params(def.params, {{"period", 14}}));
//   p.at("period");   // 14.0
#include <vector>

#include "composition/definition.hpp"
#include "composition/result.hpp"

namespace velmar::composition {

// One entry per declared param; fails with "parameter" on the first bad key or value.
[[nodiscard]] Result<ParamValues> resolve_params(const std::vector<ParamSpec>& specs, const ParamValues& given);

}  // namespace velmar::composition

#pragma once
// Equality in which a NaN equals a NaN: whether rebuilding a condition changed it.
#include "mql5/value/symbolic_value.hpp"

namespace velmar::mql5::internal {

[[nodiscard]] bool same_structure(const SymbolicCond& a, const SymbolicCond& b);

}  // namespace velmar::mql5::internal

#pragma once
// Kernels run on vectors of a chosen width, to compare the widths' results.
//   Observations sse = testing::with_width(internal::LaneWidth::sse2, [&] { return kernel(values); });
#include <functional>

#include "composition/internal/lanes.hpp"
#include "composition/observations.hpp"

namespace velmar::composition::testing {

// f() with the window kernels on vectors of `width`, then the CPU's choice again.
inline Observations with_width(internal::LaneWidth width, const std::function<Observations()>& f) {
  internal::LaneWidth chosen = internal::lane_width();
  internal::lane_width() = width;
  Observations out = f();
  internal::lane_width() = chosen;
  return out;
}

}  // namespace velmar::composition::testing

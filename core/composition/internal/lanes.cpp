/*
 * Probes the CPU for its vector width once, on the first call.
 */
#include "composition/internal/lanes.hpp"

namespace velmar::composition::internal {

LaneWidth& lane_width() {
  static LaneWidth width = [] {
    __builtin_cpu_init();
    // with_avx2 compiles for both features, so one alone gives sse2.
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") ? LaneWidth::avx2 : LaneWidth::sse2;
  }();
  return width;
}

}  // namespace velmar::composition::internal

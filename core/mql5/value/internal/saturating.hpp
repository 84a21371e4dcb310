#pragma once
// Sums that stop at the limits of their type instead of wrapping: node counts of shared values
// and candle shifts given by the code.
#include <cstdint>
#include <limits>

namespace velmar::mql5::internal {

[[nodiscard]] inline std::uint64_t add_sizes(std::uint64_t a, std::uint64_t b) {
  std::uint64_t sum = 0;
  return __builtin_add_overflow(a, b, &sum) ? std::numeric_limits<std::uint64_t>::max() : sum;
}

[[nodiscard]] inline std::int64_t add_shift(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

}  // namespace velmar::mql5::internal
